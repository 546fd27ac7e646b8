#pragma once

#include "TotaisDia.h"

#include <QFrame>

class QLabel;

namespace tervo {

/// The day's figures as an operator reads them from two metres, above the monitor.
class PainelTotais : public QFrame {
    Q_OBJECT
public:
    explicit PainelTotais(QWidget *parent = nullptr);
    void mostrar(const TotaisDia &totais, double caixasPorMinuto, const ProgressoItem &item);
    void retranslate();

    QLabel *lblAceitas = nullptr, *lblRejeitadas = nullptr, *lblPeso = nullptr, *lblRitmo = nullptr,
           *lblItem = nullptr;
    QLabel *lblCodigos = nullptr;  ///< the three most frequent rejection codes with their counts

private:
    void escrever();
    TotaisDia m_totais;
    double m_ritmo = 0;
    ProgressoItem m_item;
};

} // namespace tervo
