// The box cycle while the database is out of reach: the outage in the status
// line, the rejected rows kept, reconnection while waiting, and the way back.
#include "CicloCaixa.h"

#include "Database.h"
#include "DbError.h"
#include "Transaction.h"
#include "UiThread.h"

#include <QLoggingCategory>

namespace tervo {

namespace {
Q_LOGGING_CATEGORY(lcBanco, "tervo.leitura.banco")

// How often the waiting cycle looks whether the lost connection can be opened
// again (the database component's back-off decides when it really tries).
constexpr int kIntervaloVerificacaoMs = 200;
} // namespace

void CicloCaixa::mostrarStatus(const QString &texto)
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->mostrarStatus(texto); }, false, m_janela.contexto());
}

void CicloCaixa::quedaDoBanco(const db::DatabaseUnavailable &falha)
{
    if (m_quedaBanco.isEmpty())
        qCWarning(lcBanco).noquote() << QStringLiteral("Banco de dados indisponível; caixas rejeitadas até a volta:")
                                     << falha.message();
    m_quedaBanco = falha.message().simplified();
    m_conexaoPerdida = dynamic_cast<const db::ConnectionLost *>(&falha) != nullptr;
    m_proximaVerificacao.setRemainingTime(kIntervaloVerificacaoMs);
    mostrarQuedaBanco();
}

void CicloCaixa::mostrarQuedaBanco()
{
    QString texto = QStringLiteral("Banco de dados indisponível - caixas rejeitadas: ") + m_quedaBanco;
    if (const int pendentes = rejeicoesPendentes())
        texto += QStringLiteral(" (%1 caixa(s) rejeitada(s) aguardando registro)").arg(pendentes);
    mostrarStatus(texto);
}

void CicloCaixa::guardarRejeicao(const LinhaRejeicao &linha)
{
    qCWarning(lcBanco).noquote() << QStringLiteral("Caixa rejeitada sem registro, guardada até a volta do banco:")
                                 << linha.mensagem << QStringLiteral("- string") << linha.stringPlc;
    if (const auto perdida = m_janela.rejeicoesPendentes().guardar(linha))
        qCCritical(lcBanco).noquote() << QStringLiteral("Registro de caixa rejeitada descartado (limite de pendentes):")
                                      << perdida->mensagem << QStringLiteral("- string") << perdida->stringPlc;
    mostrarQuedaBanco();
}

void CicloCaixa::verificarBanco()
{
    if (!m_proximaVerificacao.hasExpired())
        return;
    m_proximaVerificacao.setRemainingTime(kIntervaloVerificacaoMs);
    // A file held by another process is found free by the next box, which waits for it anyway.
    db::Database *banco = db::Database::find(QStringLiteral("Data_Base"));
    if (!banco || !m_conexaoPerdida)
        return;
    // Another thread's statement may have opened the connection again already.
    if (!banco->connectionLost() || banco->tryReconnect())
        bancoDeVolta();
}

bool CicloCaixa::gravarPendentesUmAUm(QList<LinhaRejeicao> linhas)
{
    while (!linhas.isEmpty()) {
        const LinhaRejeicao linha = linhas.constFirst();
        try {
            db::Transaction uma;
            gravarRejeicao(linha);
            uma.Commit();
        } catch (const db::DatabaseUnavailable &falha) {
            m_janela.rejeicoesPendentes().devolver(std::move(linhas));
            quedaDoBanco(falha);
            return false;
        } catch (const std::exception &falha) {
            // Refused now, refused forever: told, then let go.
            qCCritical(lcBanco).noquote() << QStringLiteral("Caixa rejeitada sem registro:") << linha.mensagem
                                          << QStringLiteral("- string") << linha.stringPlc << '-' << textoFalha(falha);
        }
        linhas.removeFirst();
    }
    return true;
}

void CicloCaixa::bancoDeVolta()
{
    qCInfo(lcBanco).noquote() << QStringLiteral("Banco de dados de volta");
    m_quedaBanco.clear();
    // Rows kept by this run or by a run before it (a stop or a recycle in the outage).
    if (QList<LinhaRejeicao> linhas = m_janela.rejeicoesPendentes().tomarTodas(); !linhas.isEmpty()) {
        try {
            db::Transaction pendentes;
            for (const LinhaRejeicao &linha : std::as_const(linhas))
                gravarRejeicao(linha);
            pendentes.Commit();
            qCInfo(lcBanco).noquote() << QStringLiteral("%1 caixa(s) rejeitada(s) registrada(s) após a volta do banco")
                                             .arg(linhas.size());
        } catch (const db::DatabaseUnavailable &falha) {
            m_janela.rejeicoesPendentes().devolver(std::move(linhas));
            quedaDoBanco(falha);
            return;
        } catch (const std::exception &) {
            // One row the database refuses must not take the others with it:
            // each on its own, and only a refused one is told and let go.
            if (!gravarPendentesUmAUm(std::move(linhas)))
                return;
        }
    }
    mostrarStatus(QStringLiteral("Conexão com o banco de dados restabelecida - Aguardando..."));
}

} // namespace tervo
