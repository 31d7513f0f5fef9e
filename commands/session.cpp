/*
 * FrontRelay passes messages to the attached Front or else logs them. Session builds its link,
 * transfers and controller over that relay, and it shuts the link down when destroyed.
 */
#include "session.h"

#include "event_log.h"
#include "workspace.h"

namespace mixora {

void FrontRelay::message(const QString& text) {
    if (front_)
        front_->message(text);
    else
        Log(QStringLiteral("Messaggio: ") + text);
}

Session::Session(Workspace& workspace, const LinkTiming& timing)
    : ws(workspace), link(workspace.ident, timing), transfers(db, workspace, link, relay_),
      controller(workspace, db, link, relay_) {}

Session::~Session() { link.shutdown(); }

} // namespace mixora
