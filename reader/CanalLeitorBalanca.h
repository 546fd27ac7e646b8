#pragma once

#include "CanalEsteira.h"

namespace tervo {

/// Stations without a conveyor controller: the box's pre-label comes from the
/// station's barcode reader and its weight from the station's scale, serial
/// or on the network, weighed for the line's weighing time.
class CanalLeitorBalanca : public CanalEsteira {
    Q_OBJECT
public:
    using CanalEsteira::CanalEsteira;

    QString fornecedor() const override { return {}; }
    void abrir(CicloCaixa &ciclo, db::Query &linha, const void *dono) override;
    QString esperarCaixa(CicloCaixa &ciclo) override;
    void aguardando() override;
    void sincronizar() override;
    void fechar(const void *dono) override;

private:
    QString lerCaixa(CicloCaixa &ciclo);
    /// Clears both ports' buffers, so the next box starts from fresh packets.
    void limparPortas();
};

} // namespace tervo
