#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace tervo {

/// One label as the archive keeps it.
struct EtiquetaArquivada {
    double id = 0;
    QString tipo;  ///< kTipoCaixa, kTipoErro or kTipoReimpressao
    QString numeroCaixa;  ///< the box's; empty for an error label, which has no box
    QVariant idProducaoAutomatica;  ///< an error label's rejected row (Null for a box's labels)
    QVariant idLoteEntrada;
    double idLinhaProducao = 0;
    double idLayout = 0;
    QString estacao;
    QString porta;
    QDateTime dataEnvio;  ///< the server's time when it was archived
    bool impressa = false;
    QString motivo;   ///< why it did not print
    QByteArray dados; ///< the bytes as sent
    int pontosPorMm = 0; ///< the resolution its layout was made for (8, 12, 24); 0: not known
};

inline const QString kTipoCaixa = QStringLiteral("C");
inline const QString kTipoErro = QStringLiteral("E");
inline const QString kTipoReimpressao = QStringLiteral("R");

/// The label archive: written after a label's outcome is known, outside any
/// box's transaction; the bytes kept compressed.
namespace ArquivoEtiquetas {

/// Days a station keeps its labels when its parameters do not say.
constexpr int kDiasPadrao = 90;

/// Archives `e` (its id and time are the archive's); returns the new id.
double gravar(const QString &banco, const EtiquetaArquivada &e);
/// The label archived under `id`.
std::optional<EtiquetaArquivada> porId(const QString &banco, double id);
/// The last box label archived for box number `numeroCaixa` (reprints
/// aside); else its last reprint. Never an error label: it stands for a
/// rejected row, not a box.
std::optional<EtiquetaArquivada> daCaixa(const QString &banco, const QString &numeroCaixa);
/// The station's retention in days (`dias_arquivo_etiqueta` of its
/// parameters; kDiasPadrao when empty or not positive).
int diasRetencao(const QString &banco, const QString &estacao);
/// Labels one purge step deletes at most: a step holds the database a moment only.
constexpr int kLotePurga = 500;
/// Deletes up to kLotePurga of the labels `estacao` archived more than `dias`
/// days before today (the oldest first); returns how many. Other stations'
/// labels follow their own retention.
int purgar(const QString &banco, const QString &estacao, int dias);

} // namespace ArquivoEtiquetas

} // namespace tervo
