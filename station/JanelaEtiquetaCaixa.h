#pragma once

#include "ArquivoEtiquetas.h"

#include <QDialog>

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
        int pontosPorMm = 8;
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
    void Reimprimir();

private:
    void carregar();
    Contexto m_contexto;
    std::optional<EtiquetaArquivada> m_etiqueta;
    QImage m_imagem;
};

} // namespace tervo
