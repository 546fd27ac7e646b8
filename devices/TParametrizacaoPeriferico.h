/*
 * Declares the peripheral parameter record, the parity and flow-control enums its serial settings
 * use, and the loader that fills it from the database. The record is a plain copyable value:
 * CarregarParametrizacaoPeriferico builds a fresh one on each call and returns it, so callers
 * share no state through it. Each field carries the number of its place in the loader, which
 * assigns the fields in that same order. A record the loader could not fill keeps the defaults
 * written here.
 */
#pragma once

#include <QString>
#include <QVariant>

namespace tervo {

// Underlying type is quint8. paridadeDoTexto yields ppEspaco for any text it does not recognise,
// so a loaded record can hold any of the five values. ppNenhum is also the default of an unloaded
// record.
enum class TParidadePeriferico : quint8 { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
// controleFluxoDoTexto falls back to cfNenhum for any unrecognised or empty text, the same value
// an unloaded record holds.
enum class TControleFluxo : quint8 { cfNenhum, cfHardware, cfSoftware };

/// The peripheral parameters of one workstation and one scale item, as a plain
/// value: scale, readers, pH reader, classification equipment and printers.
struct TParametrizacaoPeriferico {
    // True only when the query returned a row; false means every other field still holds its
    // default below.
    bool Parametrizado = false; // 1
    bool ArmazenaBuffer = false; // 2
    QString Balanca; // 3
    QString TipoRotinaBalanca; // 4
    QString PortaComunicacao; // 5
    qint32 TempoEspera = 0; // 6
    QString CaracterEstab; // 7
    QString CaracterOsc; // 8
    QString MascaraStringPeso; // 9
    // These two default to 1, unlike the other counters. They keep 1 only in an unloaded record,
    // since the loader always assigns both.
    qint32 UtilizaEstabilizacaoBalanca = 1; // 10
    qint32 UtilizaEstabilizacaoBalancao = 1; // 11
    // The query turns a missing item value into 0, with no header fallback.
    qint32 TamanhoBuffer = 0; // 12
    qint32 TamanhoString = 0; // 13
    qint32 NumeroDecimais = 0; // 14
    qint32 CaracterInicio = 0; // 15
    qint32 CaracterFim = 0; // 16
    qint32 PosicoesInicioPeso = 0; // 17
    qint32 PosicoesInicioEstab = 0; // 18
    qint32 QuantidadeVerificacaoPeso = 0; // 19
    // Loaded as a whole number: the loader drops the column's fraction.
    double VariacaoVerificacaoPeso = 0; // 20
    qint32 BitsSegundos = 0; // 21
    qint32 BitsDados = 0; // 22
    // Double, so a fractional count such as 1.5 survives loading. The reader variants below are
    // read the same way.
    double BitsParada = 0; // 23
    TParidadePeriferico Paridade = TParidadePeriferico::ppNenhum; // 24
    TControleFluxo ControleFluxo = TControleFluxo::cfNenhum; // 25
    qint32 IntervaloPeso = 0; // 26
    QString PortaComunicacaoLeitor; // 27
    QString TipoLeitor; // 28
    QString StringInicioLeitor; // 29
    QString StringFimLeitor; // 30
    qint32 BitsSegundosLeitor = 0; // 31
    qint32 BitsDadosLeitor = 0; // 32
    double BitsParadaLeitor = 0; // 33
    TParidadePeriferico ParidadeLeitor = TParidadePeriferico::ppNenhum; // 34
    TControleFluxo ControleFluxoLeitor = TControleFluxo::cfNenhum; // 35
    qint32 EnviarFeedBackLeitorSerial = 0; // 36
    qint32 FormaEnvioPeso = 0; // 37
    qint32 PosicaoInicioIndicadorPesagem = 0; // 38
    qint32 TamanhoIndicadorPesagem = 0; // 39
    qint32 AtivaLeitor2 = 0; // 40
    QString PortaComunicacaoLeitor2; // 41
    QString TipoLeitor2; // 42
    QString StringInicioLeitor2; // 43
    QString StringFimLeitor2; // 44
    qint32 BitsSegundosLeitor2 = 0; // 45
    qint32 BitsDadosLeitor2 = 0; // 46
    double BitsParadaLeitor2 = 0; // 47
    TParidadePeriferico ParidadeLeitor2 = TParidadePeriferico::ppNenhum; // 48
    TControleFluxo ControleFluxoLeitor2 = TControleFluxo::cfNenhum; // 49
    qint32 EnviarFeedBackLeitorSerial2 = 0; // 50
    QString PortaComunicacaoLeitorPH; // 51
    QString TipoLeitorPH; // 52
    qint32 BitsSegundosLeitorPH = 0; // 53
    qint32 BitsDadosLeitorPH = 0; // 54
    double BitsParadaLeitorPH = 0; // 55
    TParidadePeriferico ParidadeLeitorPH = TParidadePeriferico::ppNenhum; // 56
    TControleFluxo ControleFluxoLeitorPH = TControleFluxo::cfNenhum; // 57
    qint32 TerminalPossuiLeitorPH = 0; // 58
    QString StringInicioLeitorPH; // 59
    QString StringFimLeitorPH; // 60
    qint32 TamanhoMedicaoPH = 0; // 61
    qint32 PosicaoInicioMedicaoPH = 0; // 62
    qint32 NumeroDecimaisMedicaoPH = 0; // 63
    bool UsaSpoolImpressaoEtiqueta = false; // 64
    qint32 TerminalSemPortaSerial = 0; // 65
    qint32 utilizaRFID = 0; // 66
    bool EquipClasConfirmacaoAuto = false; // 67
    QString EquipClasCarcIniStr; // 68
    QString EquipClasCarcFimStr; // 69
    QString EquipClasPortaComunicacao; // 70
    qint32 EquipClasBitsSegundos = 0; // 71
    qint32 EquipClasBitsDados = 0; // 72
    double EquipClasBitsParada = 0; // 73
    TParidadePeriferico EquipClasParidade = TParidadePeriferico::ppNenhum; // 74
    TControleFluxo EquipClasControleFluxo = TControleFluxo::cfNenhum; // 75
    qint16 PosicaoInicialToucinho = 0; // 76
    qint16 TamanhoToucinho = 0; // 77
    qint16 PosicaoInicialLombo = 0; // 78
    qint16 TamanhoLombo = 0; // 79
    qint16 PosicaoCarneMagra = 0; // 80
    qint16 TamanhoCarneMagra = 0; // 81
    qint16 ComandoLeituraPrix = 0; // 82
    qint16 protocoloBalancaPrix = 0; // 83
    qint16 trocarProdBalancaZerada = 0; // 84
    qint16 protocoloCapturaPeso = 0; // 85
    QString portaImpressora1; // 86
    QString portaImpressora2; // 87
    QString balancaComunicacao; // 88
    QString balancaIP; // 89
    qint16 balancaIpPorta = 0; // 90
    qint16 terminalDIF = 0; // 91
    qint16 detectar_porta_serial = 0; // 92
    // The default holds an int 0, while a loaded record holds the column as a double, so the
    // stored type differs between an unloaded and a loaded record.
    QVariant id_parametro_balanca_item = 0; // 93
    QVariant id_parametro_balanca = 0; // 94
};

/// Parity and flow-control texts of the parameter screens to their values.
TParidadePeriferico paridadeDoTexto(const QString &texto);
TControleFluxo controleFluxoDoTexto(const QString &texto);

/// Loads the record of `ItemBalanca` (0: the default item) for a station and company.
/// Nothing parameterised gives the reset record (Parametrizado false).
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(qint32 CodigoEmpresa, const QString &NomeEstacao,
                                                           qint32 ItemBalanca);

} // namespace tervo
