/*
 * Declares the value a label run is given. TEtiqueta carries the printing choices, checks and
 * identifiers the run reads, plus pointers to the caller's widgets and queries, which the run
 * updates through the UI thread. TLoteAbate and TListaLoteAbate hold a box's slaughter-lot shares
 * behind a shared_ptr, so every copy of a TEtiqueta refers to the same list. The run works on its
 * own copy, adjusting counts, box number and outcome in it. It hands the outcome back through its
 * completion, never by writing into the caller's struct.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// Forward declarations are enough because the struct holds only pointers to these Qt types.
class QProgressBar;
class QStatusBar;
class QTimer;
class QWidget;

namespace tervo {

namespace db {
class Query;
}

/// One slaughter-lot share of a box.
struct TLoteAbate {
    QVariant idLoteAbate;
    QVariant quantidadePeca;
};

/// Slaughter-lot shares handed to a label run; the run consumes them.
using TListaLoteAbate = std::vector<TLoteAbate>;

/// Everything one label run needs: what to print and where, which checks and
/// writes to make, and optional screen objects of the caller (owned by the
/// caller, touched only on the UI thread). Copied by value into the run.
/// Null-able values are QVariant (invalid = Null).
struct TEtiqueta {
    // The run sets its maximum to qtdEtiquetas and its value to 0 at the start, then advances it
    // by one after each label.
    QProgressBar *BarraProgressao = nullptr;                  // 1
    // Shows "Etiquetas : 1 de N" when the run starts and "Etiquetas Impressas: i de N" after each
    // label.
    QStatusBar *BarraStatus = nullptr;                        // 2
    // Q_Rastreabilidade and Q_Resumo are closed and reopened on the UI thread after each label.
    // Any failure there is swallowed.
    db::Query *Q_Rastreabilidade = nullptr;                   // 3
    db::Query *Q_Resumo = nullptr;                            // 4
    // Reopened after each label like the queries above, but a failure here shows "Problemas com a
    // impressão da Etiqueta Pallet!".
    db::Query *Q_BuscaPallet = nullptr;                       // 5
    // Reopened after each label with the cursor put back on the row of the same CODIGO_PRODUTO.
    // The query is closed when it comes back empty.
    db::Query *Q_SaldoProducao = nullptr;                     // 6
    // The run resets this to 0 and counts it up once per label. From the second label on, it makes
    // the run generate a new box number.
    qint32 iteracaoEtiquetas = 0;                             // 7
    // When set and the label validated, the run sets producao to 1 and calls GerarLoteEntrada. A
    // lot entry made that way is what the archive records for the label.
    bool geraLoteEntrada = false;                             // 8
    bool geraProducaoAutomatica = false;                      // 9
    // Only when this is set does the run call ValidarEtiqueta for each label.
    bool validaTesteira = false;                              // 10
    // The label is marked as a second copy before printing and unmarked again when printing fails.
    bool seta2ViaImpressa = false;                            // 11
    QVariant idMotivoSegundaVia;                              // 12
    bool validaPcPrdRastreabilidade = false;                  // 13
    bool atualizaPrateleira = false;                          // 14
    // When false, the run holds one process-wide mutex for its whole execution. Such runs
    // therefore go one at a time.
    bool usaSpoolImpressora = false;                          // 15
    // Without this nothing prints, and a validated label still counts as done.
    bool imprimeTesteira = false;                             // 16
    bool utilizaRendimento = false;                           // 17
    bool OrdemProducaoGenerica = false;                       // 18
    // The run's own outcome, overwritten for every label. The caller reads it from the completion,
    // not from here.
    bool retornoValidacaoTesteira = false;                    // 19
    // Zero or less becomes 1. In an internal-label run this count goes to the layout as the
    // internal quantity, and the run itself prints a single label.
    qint32 qtdEtiquetas = 0;                                  // 20
    bool validaQtdMinima = false;                             // 21
    qint32 qtdPcMinima = 0;                                   // 22
    bool validaQtdMaxima = false;                             // 23
    qint32 qtdPcMaxima = 0;                                   // 24
    bool validaPesoMinimoMaximo = false;                      // 25
    double pesoMinimo = 0;                                    // 26
    double pesoMaximo = 0;                                    // 27
    bool ImprimePallet = false;                               // 28
    double PreEtiquetaID = 0;                                 // 29
    double PreEtiquetaQtdePecas = 0;                          // 30
    QString PreEtiquetasLeitura;                              // 31
    // Returned to the caller through the completion together with the outcome.
    QVariant idLoteEntradaGerado;                             // 32
    QString origemProcessoLinha;                              // 33
    QString operacaoProcessoTela;                             // 34
    double sequencialProduto = 0;                             // 35
    QString codigoProduto;                                    // 36
    QString unidadeMedidaProduto;                             // 37
    QString tipoPrateleira;                                   // 38
    // The port the filled layout text is sent to.
    QString portaImpressora;                                  // 39
    qint32 qtdPC = 0;                                         // 40
    bool validaTara = false;                                  // 41
    double tara = 0;                                          // 42
    double taraEmbalagem = 0;                                 // 43
    double taraCaixa = 0;                                     // 44
    bool validaPeso = false;                                  // 45
    double pesoLiquido = 0;                                   // 46
    double pesoBruto = 0;                                     // 47
    QDateTime dataProducao;                                   // 48
    QDateTime dataImpressa;                                   // 49
    bool validarDataValidade = false;                         // 50
    QDateTime dataValidade;                                   // 51
    QVariant dataAbate;                                       // 52
    QVariant dataCongelamento;                                // 53
    QVariant sexo;                                            // 54
    qint32 producao = 0;                                      // 55
    qint32 reimpressao = 0;                                   // 56
    qint32 reprocessamento = 0;                               // 57
    qint32 reclassificacao = 0;                               // 58
    double tipoMovimento = 0;                                 // 59
    QString especieMovimento;                                 // 60
    // "ISENTO" (any case) is kept for every label. An empty value, and every label after the
    // first, gets a generated number. For error labels the archive reads this as a number, the
    // rejected row.
    QString numeroCaixa;                                      // 61
    QString codigoSif;                                        // 62
    double numeroLote = 0;                                    // 63
    double idParametroLote = 0;                               // 64
    QVariant idLocalProducao;                                 // 65
    QVariant tipoEmbalagem;                                   // 66
    QVariant idOrdemVenda;                                    // 67
    QVariant idTabelaPcp;                                     // 68
    QVariant idItemTabelaPcp;                                 // 69
    QVariant idLoteAnteriorRep;                               // 70
    QString cracha;                                           // 71
    QVariant idCarcacaPesagem;                                // 72
    QVariant idLoteEntrada;                                   // 73
    qint32 banda = 0;                                         // 74
    double idLinhaProducao = 0;                               // 75
    QVariant codigoEmpresa;                                   // 76
    bool validaIdiomaProduto = false;                         // 77
    QVariant idIdioma;                                        // 78
    double idLayoutImpressao = 0;                             // 79
    // Below 1 means there is no second layout. Otherwise the second layout prints after the main
    // one, and only if the main one printed.
    double idLayoutImpressaoSecundaria = 0;                   // 80
    bool imprimeCodigoFabricaCodBar = false;                  // 81
    QString codigoFabricaCodBar;                              // 82
    // When non-empty it replaces the layout's own SQL for layouts with NOVO_LAYOUT = 1.
    QString sqlFixaImpressao;                                 // 83
    QVariant codigoCliente;                                   // 84
    QVariant codigoProdutoSimilar;                            // 85
    QVariant sequencialProdutoSimilar;                        // 86
    QVariant idPallet;                                        // 87
    QVariant idGancheira;                                     // 88
    // Only the value 1 makes the run call AtualizarLoteAbate, and it does so even when validation
    // failed.
    qint16 atualizaLoteAbate = 0;                             // 89
    // Recorded as the station of each label the run archives.
    QString nomeTerminal;                                     // 90
    // Shared, so the caller and every copy the run makes see one list.
    std::shared_ptr<TListaLoteAbate> listaLoteAbate;          // 91
    double pesoPadraoReal = 0;                                // 92
    bool utilizaProcessoProducao = false;                     // 93
    double idProcesso = 0;                                    // 94
    QString agruparProcesso;                                  // 95
    // Shown on the UI thread for about 800 ms after a label that validated and printed, or that
    // needed no printing.
    QWidget *pnlConfirmaPesagem = nullptr;                    // 96
    QTimer *TimerConfirmaPesagem = nullptr;                   // 97
    double qtdeVara = 0;                                      // 98
    double idRecipienteIndustrial = 0;                        // 99
    double taraTotalVara = 0;                                 // 100
    double pesoRecipiente = 0;                                // 101
    db::Query *Q_EtiquetaInterna = nullptr;                   // 102
    QString rastreabilidade;                                  // 103
    // A run that is not for internal labels clears this, along with
    // atualizarQuantidadeEtiquetasInternasImpressas and etiquetaInterna.
    db::Query *Q_ParametrosAdicionais = nullptr;              // 104
    bool etiquetaInterna = false;                             // 105
    bool atualizarQuantidadeEtiquetasInternasImpressas = false; // 106
    // Trimmed. A blank value means "data_base".
    QString dataBaseName;                                     // 107
    bool setaImpressaoClassificacaoFinalRastreabilidade = false; // 108
    QString codigoBarrasEtiquetaInterna;                      // 109
    QVariant idRecepcaoOrigem;                                // 110
    QVariant idRastreioOrigem;                                // 111
    /// An automated line's caller: the run's messages go to the caller through
    /// its completion instead of a modal window that would hold the line.
    bool mensagensAoChamador = false;
    /// What the label archive keeps this run's labels as ("C" box label, "E"
    /// error label; empty: not archived), and the box's lot entry there.
    QString tipoArquivo = QStringLiteral("C");
    // Archived as the label's lot entry when the run does not make one itself.
    QVariant idLoteEntradaArquivo;
};

} // namespace tervo
