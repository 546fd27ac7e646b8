#include "U_ProducaoAutomatizada.h"

#include <QEvent>

namespace tervo {

QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(1024, 700);
    F_ProducaoAutomatizada = this;
    retranslateUi();
}

void TF_ProducaoAutomatizada::retranslateUi()
{
    setWindowTitle(tr("Produção Automática"));
}

void TF_ProducaoAutomatizada::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

} // namespace tervo
