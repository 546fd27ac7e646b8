#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace tervo {

/// The running station's heartbeat row (`tervo_pcp.sinal_estacao`): written
/// when a run starts, every few seconds while it runs and once when it stops,
/// by a timer on the window's thread, never on a box's path.
class SinalEstacao : public QObject {
public:
    /// Seconds between two rows of a running station; the plant view takes a
    /// station whose row is older than three of them as stopped.
    static constexpr int kIntervaloSegundos = 5;

    explicit SinalEstacao(QObject *parent = nullptr);
    /// UI thread: the run of `linha` began at `estacao`.
    void iniciar(const QString &estacao, int empresa, double linha);
    /// UI thread: the run ended (nothing when none was started).
    void parar();
    bool ativo() const { return m_timer.isActive(); }

private:
    void escrever(bool rodando);

    QTimer m_timer;
    QString m_estacao;
    int m_empresa = 0;
    double m_linha = 0;
};

} // namespace tervo
