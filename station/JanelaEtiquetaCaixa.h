#pragma once

#include "ArquivoEtiquetas.h"
#include "ReimpressaoEtiqueta.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

/// A box's archived label as a picture, with what the archive knows of it,
/// and its audited reprint for a user the station allows.
class TF_EtiquetaCaixa : public QDialog {
    Q_OBJECT
public:
    struct Contexto {
        QString numeroCaixa;
        QString estacao;
        QString usuario;
        QStringList impressoras;  ///< the station's printers; the first is the line's
        int pontosPorMm = 8;  ///< the station's printer: for a label archived without its own
        /// Where a reprint to a printer runs: a label worker of the station. Empty: at once, on this thread.
        std::function<void(const QString &porta, std::function<void()>)> executar;
    };
    TF_EtiquetaCaixa(QWidget *parent, Contexto contexto);

    QLabel *lblEtiqueta = nullptr;  ///< the picture
    QLabel *lblDados = nullptr;
    QComboBox *cbImpressora = nullptr;
    QLineEdit *edtMotivo = nullptr;
    QPushButton *btnReimprimir = nullptr;
    QLabel *lblResultado = nullptr;

    /// The label as drawn (null when the box has none in the archive).
    const QImage &imagem() const { return m_imagem; }
    /// Hands the reprint to the label worker; its outcome comes back later
    /// (reimpressaoConcluida), and only while the window is open.
    void Reimprimir();

signals:
    void reimpressaoConcluida();

private:
    void mostrarReimpressao(const ResultadoReimpressao &r, const QString &recusa, const QString &porta);
    void carregar();
    Contexto m_contexto;
    std::optional<EtiquetaArquivada> m_etiqueta;
    QImage m_imagem;
};

} // namespace tervo
