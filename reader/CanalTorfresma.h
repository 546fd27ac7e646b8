#pragma once

#include "CanalServidorTcp.h"

namespace tervo {

/// Torfresma: the controller connects to the station and sends box strings in
/// the station's own layout, each up to its "g"; it hears "200: Transação OK"
/// or "400: " and the error text.
class CanalTorfresma : public CanalServidorTcp {
    Q_OBJECT
public:
    /// Long enough for a box written in two pieces (a delayed acknowledgement
    /// holds the second up to 200 ms), short against the seconds between boxes.
    static constexpr int kSilencioMs = 1000;

    using CanalServidorTcp::CanalServidorTcp;
    QString fornecedor() const override { return QStringLiteral("Torfresma"); }

protected:
    std::unique_ptr<Enquadrador> novoEnquadrador() const override;
    QString fimDaMensagem() const override { return QStringLiteral("\"g\""); }
    QString caixaDaMensagem(CicloCaixa &ciclo, const QString &mensagem) override;
    QString respostaDaCaixa(const CicloCaixa &ciclo, bool aceita) const override;
    QString tomadaNoSilencio(const QString &mensagem) const override;
    int silencioMs() const override { return kSilencioMs; }
};

} // namespace tervo
