#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace tervo {

/// A label layout of `tervo_ven.layout_exp` filled as a box's label is (the
/// line's last box, else sample values) and drawn at a chosen resolution,
/// with what the drawing left out, before a box ever prints it.
class TF_PreviaLayout : public QDialog {
    Q_OBJECT
public:
    struct Contexto {
        double idLinha = 0;   ///< whose last box fills the layout
        double idLayout = 0;  ///< shown first; 0: the first layout
        int pontosPorMm = 8;  ///< the station's printer
    };
    TF_PreviaLayout(QWidget *parent, Contexto contexto);

    QComboBox *cbLayout = nullptr;
    QComboBox *cbResolucao = nullptr;  ///< data: the resolution code "1", "2", "3"
    QLabel *lblEtiqueta = nullptr;     ///< the picture
    QLabel *lblOrigem = nullptr;       ///< which values fill it, and the drawing's remarks
    QPlainTextEdit *mmZpl = nullptr;   ///< the label as the printer would get it

    /// Fills and draws the chosen layout at the chosen resolution.
    void Atualizar();
    /// The label as drawn, at the printer's dots (null when the layout gave none).
    const QImage &imagem() const { return m_imagem; }
    const QByteArray &zpl() const { return m_zpl; }
    /// What the drawing did not draw, or drew only in part.
    const QStringList &naoDesenhado() const { return m_naoDesenhado; }

private:
    void carregarLayouts();
    Contexto m_contexto;
    QImage m_imagem;
    QByteArray m_zpl;
    QStringList m_naoDesenhado;
};

} // namespace tervo
