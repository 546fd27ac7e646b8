#pragma once

#include "CanalEsteira.h"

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

private:
    /// Writes the handshake tag from the UI thread, as the status steps are.
    void escreverHandshake(const QString &valor);

    std::shared_ptr<OpcCliente> m_opc;
};

} // namespace tervo
