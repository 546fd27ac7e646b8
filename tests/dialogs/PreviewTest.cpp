/*
 * Drives TF_Preview with a three-page report whose drawing function counts how many times it is
 * rendered. Execute runs the dialog. A zero-delay single-shot timer sends keys once the dialog is
 * up, checks page moves and scrolling, clicks print with no printer installed, and closes the
 * dialog through reject. Flags set inside the timer are checked after Execute returns.
 */
#include "ModalHelper.h"

#include "U_Preview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

/// A report of `paginas` pages, counting how often it is drawn.
TF_Preview::Relatorio relatorio(int paginas, int &vezes)
{
    // vezes is captured by reference, so the caller's counter has to outlive the dialog. newPage
    // is called only between pages, so 3 pages means 2 calls.
    return [paginas, &vezes](QPagedPaintDevice &d) {
        ++vezes;
        QPainter p(&d);
        for (int i = 1; i <= paginas; ++i) {
            if (i > 1)
                d.newPage();
            p.drawText(100, 100, QStringLiteral("Página %1").arg(i));
        }
    };
}

void tecla(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    // sendEvent delivers the key at once, so the result can be read on the very next line.
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(PreviewWindow, KeysRenderingAndPrinting)
{
    int vezes = 0;
    TF_Preview w;
    int paginasVistas = 0;
    bool ctrlEndNaUltima = false, endSoRola = false;
    QStringList avisos;
    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(vezes, 1) << "one render per show";
        // Page Down runs through the whole report page by page.
        int antes = w.paginaAtual();
        paginasVistas = 1;
        // Page Down may scroll within a page before it turns to the next one, so the loop presses
        // up to 500 times. It stops at page 3 and requires every page change to be exactly +1.
        for (int i = 0; i < 500 && w.paginaAtual() < 3; ++i) {
            tecla(w.NumEdit1, Qt::Key_PageDown);
            if (w.paginaAtual() != antes) {
                EXPECT_EQ(w.paginaAtual(), antes + 1);
                antes = w.paginaAtual();
                ++paginasVistas;
            }
        }
        tecla(w.NumEdit1, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(w.paginaAtual(), 1);
        // Scrolling is measured on the vertical scroll bar of the scroll area inside the preview
        // viewer.
        QScrollBar *v = w.ppViewer1->findChild<QAbstractScrollArea *>()->verticalScrollBar();
        const int topo = v->value();
        tecla(w.NumEdit1, Qt::Key_Down);
        EXPECT_GT(v->value(), topo) << "Down scrolls";
        EXPECT_EQ(w.paginaAtual(), 1);
        tecla(w.NumEdit1, Qt::Key_Up);
        EXPECT_EQ(v->value(), topo) << "Up scrolls back";
        tecla(w.NumEdit1, Qt::Key_End);
        // These two results are stored rather than asserted, and are checked once Execute has
        // returned.
        endSoRola = w.paginaAtual() == 1;
        tecla(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
        ctrlEndNaUltima = w.paginaAtual() == 3 && w.NumEdit1->value() == 3;
        tecla(w.NumEdit1, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(w.paginaAtual(), 1);
        {
            // Collects the text of each message box that opens during the print click. The block
            // limits the closer to that click.
            test::ModalCloser closer([&](QWidget *m) {
                if (auto *box = qobject_cast<QMessageBox *>(m))
                    avisos << box->text();
            });
            w.B_Imprime->click();
        }
        EXPECT_EQ(vezes, 1) << "no render for a print that cannot happen";
        w.reject();
    });
    w.Execute(relatorio(3, vezes));
    EXPECT_EQ(paginasVistas, 3);
    EXPECT_TRUE(endSoRola) << "End alone only scrolls";
    EXPECT_TRUE(ctrlEndNaUltima);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Nenhuma impressora instalada"))) << avisos[0].toStdString();
}
