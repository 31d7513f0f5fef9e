#pragma once
// What the user triggers to move data with the instrument: "Leggi" and "Scrivi" move the whole
// active page, the context menu's "Leggi" and "Scrivi" the one selected activity or recipe.
// Each refuses while another transfer runs, and a failure gets one message, the one that says
// best what failed. The window calls them through
// InstrumentLink::when_idle, so that none starts inside a link check's wait.

namespace mixora {

class Transfers;

void btReadClick(Transfers& t, int page);
void BtWriteClick(Transfers& t, int page);
void LeggiClick(Transfers& t, int page);
void ScriviClick(Transfers& t, int page);

} // namespace mixora
