#include "CanalTorfresma.h"

#include "CicloCaixa.h"

namespace tervo {

std::unique_ptr<Enquadrador> CanalTorfresma::novoEnquadrador() const
{
    return std::make_unique<EnquadradorDe<DivisorTorfresma>>();
}

QString CanalTorfresma::caixaDaMensagem(CicloCaixa &ciclo, const QString &mensagem)
{
    // A message let go by the controller's silence has no "g": its weight was never read.
    if (!mensagem.endsWith(u'g'))
        ciclo.vERRO = textoErro(ErroEsteira::E0002);
    return mensagem;
}

QString CanalTorfresma::respostaDaCaixa(const CicloCaixa &ciclo, bool aceita) const
{
    return aceita ? QStringLiteral("200: Transação OK") : QStringLiteral("400: ") + ciclo.vERRO;
}

QString CanalTorfresma::tomadaNoSilencio(const QString &mensagem) const
{
    // Every field up to the weight came, then nothing: a weighing sent without its weight.
    return mensagem.size() >= kTamanhoAntesDoPeso ? QStringLiteral("caixa sem peso") : QString();
}

} // namespace tervo
