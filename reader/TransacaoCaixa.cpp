// A box's writes as one transaction, and the rejected row of a box that failed.
#include "CicloCaixa.h"

#include "DbError.h"
#include "Transaction.h"
#include "UiThread.h"

namespace tervo {

void CicloCaixa::ProcessarCaixa()
{
    vIdErroRegistrado.clear();
    vNumeroCaixa.clear();
    vIdLoteEntrada = 0;  // only this box's own, drawn inside its transaction, is ever cancelled below
    m_agora = QDateTime();  // read again inside this box's transaction
    m_escrita = {};
    try {
        db::Transaction caixa;
        ValidarCaixa();
        SepararLote();
        if (vERRO.isEmpty())
            RegistrarCaixa();
        else
            vIdErroRegistrado = RegistrarErro();  // a sample's lot writes stand with its row
        caixa.Commit();
    } catch (const std::exception &falha) {
        // Rolled back whole: nothing of the box remains, its row is written apart.
        vERRO = textoFalha(falha);
        // Unless the connection was lost on the COMMIT's way back: the server may
        // have made it. The controller hears "400" and the box gets no label, so
        // its lot entry, if it stands, is cancelled with its rejected row as an
        // unprinted box's is (an entry that was never made is not there to cancel;
        // the server's sequence never gives its number to another box).
        if (dynamic_cast<const db::ConnectionLost *>(&falha) && vIdLoteEntrada > 0)
            m_caixaSemEtiqueta = m_escrita;
        vIdLoteEntrada = 0;
        vNumeroCaixa.clear();
        vIdErroRegistrado.clear();
        if (const auto *fora = dynamic_cast<const db::DatabaseUnavailable *>(&falha))
            quedaDoBanco(*fora);
        return;
    }
    // The rows kept in an outage go with the first box the database takes (a
    // former run's too).
    if (bancoIndisponivel() || rejeicoesPendentes() > 0)
        bancoDeVolta();
}

QString CicloCaixa::RegistrarRejeicao()
{
    m_rejeicaoGravada = false;
    if (!vIdErroRegistrado.isEmpty()) {
        m_rejeicaoGravada = true;
        return std::exchange(vIdErroRegistrado, QString());
    }
    LinhaRejeicao linha = rejeicaoAtual();
    linha.semEtiqueta = std::exchange(m_caixaSemEtiqueta, {});
    if (bancoIndisponivel()) {
        // Not another wait for the database before the controller hears the answer.
        guardarRejeicao(linha);
        return {};
    }
    try {
        db::Transaction rejeicao;
        const QString id = gravarRejeicao(linha);
        rejeicao.Commit();
        m_rejeicaoGravada = true;
        return id;
    } catch (const db::DatabaseUnavailable &falha) {
        quedaDoBanco(falha);
        guardarRejeicao(linha);
        return {};
    } catch (const std::exception &falha) {
        // The box still gets its answer; the station goes on with the next one.
        const QString texto = QStringLiteral("Caixa rejeitada sem registro (") + vERRO + QStringLiteral("): ")
                              + textoFalha(falha);
        qWarning().noquote() << texto;
        mostrarStatus(texto);
        return {};
    }
}

} // namespace tervo
