#pragma once

#include "CaixaString.h"
#include "CanalEsteira.h"

#include <QTimer>

#include <atomic>

namespace tervo {

/// Aplipack: the station connects to the controller's server with the
/// window's client socket and receives one message per box. Every message is
/// queued; a dropped connection is tried again every few seconds.
class CanalAplipack : public CanalEsteira {
    Q_OBJECT
public:
    explicit CanalAplipack(JanelaProducao &janela);
    ~CanalAplipack() override;

    static constexpr int kReconexaoMs = 3000;
    /// A message without an end is taken once the controller is silent this long.
    static constexpr int kSilencioMs = 100;
    /// The layout's length: its last field, the weight, ends at position 25.
    static constexpr int kTamanhoMensagem = 25;

    QString fornecedor() const override { return QStringLiteral("Aplipack"); }
    void abrir(CicloCaixa &ciclo, db::Query &linha, const void *dono) override;
    QString esperarCaixa(CicloCaixa &ciclo) override;
    void aguardando() override;
    void sincronizar() override;
    void fechar(const void *dono) override;

private:
    void conectar();
    void ler();
    void entregar(const QString &mensagem);
    void perdida(const QString &motivo);

    QString m_host;
    quint16 m_porta = 0;
    DivisorLinhas m_divisor;
    QTimer m_reconexao;
    QTimer m_silencio;
    std::atomic<bool> m_foraDoAr{false};  // one trace line per outage; read by the reading thread
    QList<QMetaObject::Connection> m_ligacoes;
};

} // namespace tervo
