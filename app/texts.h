#pragma once
// The program's translatable texts, keyed by number. Code refers to the key; the Italian text
// lives only in texts.cpp, and a language file may replace any of them.

#include <QHash>
#include <QString>

namespace mixora {

enum TextId : int {
    T_recipes = 65024,
    T_Parameters = 65025,
    T_SI = 65026,
    T_NO = 65027,
    T_DatabaseNonCaricato = 65028,
    T_Attenzione = 65029,
    T_Errore = 65030,
    T_Informazione = 65031,
    T_ImpossibileAggiungereRicette = 65040,
    T_NuovaRicetta = 65041,
    T_ErroreLettura = 65042,
    T_CompilareTuttiICampi = 65043,
    T_ErroreRicezioneFormula = 65044,
    T_ErroreRicezionePasso = 65045,
    T_ErroreScritturaPasso = 65046,
    T_ErroreDiComunicazione = 65047,
    T_RicettaVuota = 65048,
    T_Attivita = 65049,
    T_SetPoint = 65050,
    T_SeiSicuroSalvareFile = 65051,
    T_FileEsistente = 65052,
    T_HaiModificato = 65053,
    T_SalvareDatabase = 65054,
    T_activities = 65055,
    T_SCA_INT = 65056,
    T_ATT_CONF = 65057,
    T_TIMER = 65058,
    T_USCITA = 65059,
    T_INGRESSO = 65060,
    T_DOS_SCA = 65061,
    T_N_APERTA = 65062,
    T_N_CHIUSA = 65063,
    T_NonDisponibile = 65064,
    T_VuoiConnetterti = 65065,
    T_VuoiSalvareAttivita = 65066,
    T_VuoiSalvareRicette = 65067,
    T_VuoiSalvareParametri = 65068,
    T_ATTENZIONE = 65069,
    T_AttivitaInUso = 65070,
    T_ImpossibileAggiungereAttivita = 65071,
    T_ResAll = 65072,
    T_Start = 65073,
    T_Pausa = 65074,
    T_Retart = 65075,
    T_Stop = 65076,
    T_SelNL = 65077,
    T_SelRic = 65078,
    T_STAtt = 65079,
    T_STRic = 65080,
    T_CTAtt = 65081,
    T_CTRic = 65082,
    T_AttConf = 65083,
    T_UltCiclo = 65084,
    T_DOS_AUTO = 65085,
    T_DOS_MAN = 65086,
    T_SCA_TOT = 65087,
    T_Normale = 65091,
    T_Conferma = 65092,
    T_Fattore = 65093,
    T_Peso = 65094,
    T_Secondi = 65095,
    T_Minuti = 65096,
    T_Si = 65097,
    T_No = 65098,
    T_Nessuno = 65099,
    T_Zero = 65100,
    T_Tara = 65101,
    T_CanTara = 65102,
    T_Stampa = 65103,
    T_ChiudereEditor = 66200,
    T_TrasferimentoInCorso = 66201,
    T_SalvareModifiche = 66202,
    T_ValoreFuoriLimiti = 66203,
    T_SceltaNonValida = 66204,
    T_TroppiDecimali = 66205,
};

// The text of `id` in the language in force (the design text when none replaces it).
QString text(int id);
// The design (Italian) text of `id`; empty for an unknown key.
QString design_text(int id);
// Replaces the resource texts by a language's; an empty table restores the design texts.
void set_translated_texts(const QHash<int, QString>& texts);

} // namespace mixora
