#pragma once

#include "CanalEsteira.h"

#include <atomic>
#include <memory>

namespace tervo {

class OpcCliente;

/// Asuan: the controller publishes each box in OPC tags; the station reads
/// them through the OPC client library and hands shakes on the write tag.
class CanalAsuan : public CanalEsteira {
    Q_OBJECT
public:
    using CanalEsteira::CanalEsteira;

    QString fornecedor() const override { return QStringLiteral("Asuan"); }
    void abrir(CicloCaixa &ciclo, db::Query &linha, const void *dono) override;
    QString esperarCaixa(CicloCaixa &ciclo) override;
    void aguardando() override;
    void sincronizar() override;
    void parando() override;
    void fechar(const void *dono) override;
    bool exigePecas() const override { return true; }
    bool verificaQuantidadeProduzida() const override { return false; }
    QString erroAbertura() const override { return m_erroAbertura; }

private:
    /// Writes the handshake tag from the UI thread, as the status steps are.
    void escreverHandshake(const QString &valor);
    /// A read failed: the first failure of an outage records one row, the rest wait quietly.
    void falhaDeLeitura(CicloCaixa &ciclo, QString erro);

    std::shared_ptr<OpcCliente> m_opc;
    /// Handshake writes queued to the UI thread and not yet done; the
    /// identifier is read only when none is left, so a box is never taken twice.
    std::shared_ptr<std::atomic<int>> m_escritasPendentes = std::make_shared<std::atomic<int>>(0);
    QString m_erroAbertura;  // set while the run is built, read by the reading thread after
    bool m_foraDoAr = false;  // reading thread: the server is unreachable since the last recorded row
    bool m_prontoAvisado = false;  // reading thread: "ready" written again since the outage began
    double m_linha = 0;
};

} // namespace tervo
