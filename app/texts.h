#pragma once
// The program's translatable texts, keyed by number. Code refers to the key; the Italian text
// lives only in texts.cpp, and a language file may replace any of them.

#include <QList>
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

    // Transfers with the instrument.
    T_ActivityReadError = 66000,
    T_ErrorWritingActivity = 66001,
    T_ResetActivityNumberWriteError = 66002,
    T_ActivityNumberWriteError = 66003,
    T_ResetRecipeNumberWriteError = 66004,
    T_RecipeWriteError = 66005,
    T_RecipeNumberWriteError = 66006,
    T_HeaderReadError = 66007,
    T_CodeReadError = 66008,
    T_CodeNameReadError = 66009,
    T_HeaderWriteError = 66010,
    T_CodeWriteError = 66011,
    T_CodeNameWriteError = 66012,
    T_NullaInviato = 66020,
    T_FuoriLimiti = 66021,
    T_AttivitaNonLette = 66022,
    T_RicetteNonLette = 66023,
    T_PassiNonLetti = 66024,
    T_AttivitaSenzaNome = 66025,
    T_RicettaSenzaNome = 66026,
    T_AttivitaAssente = 66027,
    T_RicettaAssente = 66028,
    T_ErroreLetturaParametri = 66029,
    T_ErroreScritturaParametri = 66030,
    T_TrasferimentoInCorso = 66031,
    T_CampoVuoto = 66033,
    T_Ricetta = 66034,
    T_Parametro = 66035,
    T_ErroreScrittura = 66036,
    T_Nome = 66037,
    T_Passo = 66038,
    T_TrasferimentoInterrotto = 66039,
    T_FermaTrasferimento = 66040,
    T_SalvareModificheUscita = 66041,
    T_ChiusoSenzaSalvare = 66042,
    T_TracciaNonSalvata = 66043,
    T_ChiudereEditor = 66200,
    T_SalvareModifiche = 66202,
    T_ValoreFuoriLimiti = 66203,
    T_SceltaNonValida = 66204,
    T_TroppiDecimali = 66205,
    // Data safety: what the user must know when a file, the disk or the port fails.
    T_RicettaNonCaricata = 66400,
    T_SalvataggioSolaLettura = 66401,
    T_SalvataggioDiscoPieno = 66402,
    T_SalvataggioFileDanneggiato = 66403,
    T_SalvataggioFileInUso = 66404,
    T_SalvataggioNonRiuscito = 66405,
    T_NonFileDati = 66406,
    T_PortaInUso = 66407,
    T_PortaInUsoDa = 66408,
    T_CarattereNonAmmesso = 66409,
    T_RigheNonSalvate = 66410,

    // Settings file, event log, conversions and the last-chance handler.
    T_ImpostazioniNonSalvate = 66600,
    T_LogNonRuotato = 66601,
    T_LogNonAperto = 66602,
    T_LogNonScritto = 66603,
    T_ErroreImprevisto = 66604,
    T_NumeroDecimaleNonValido = 66605,
    T_NumeroInteroNonValido = 66606,
    T_INFO = 66607,
    T_FiltroDatabase = 66608,

    // The About box.
    T_VersioniAbout = 66800,
};

// The text of `id` in the language in force (the design text when none replaces it).
QString text(int id);
// The design (Italian) text of `id`; empty for an unknown key.
QString design_text(int id);
// Every resource number, ascending.
QList<int> text_ids();

// The translation context every text of the program is looked up in; the key travels as the
// disambiguation, so a translator answers by key and not by the Italian text.
inline constexpr const char* kTextContext = "mixora";
// The text the installed translators give for `key`, or `design` when none has one.
QString translated(const QString& key, const QString& design);

} // namespace mixora
