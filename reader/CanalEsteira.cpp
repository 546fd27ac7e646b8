#include "CanalEsteira.h"

#include "CanalAplipack.h"
#include "CanalAsuan.h"
#include "CanalLeitorBalanca.h"
#include "CanalTorfresma.h"
#include "JanelaProducao.h"
#include "Query.h"
#include "UiThread.h"

namespace tervo {

void CanalEsteira::status(const QString &texto)
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->mostrarStatus(texto); }, false, m_janela.contexto());
}

void CanalEsteira::rastro(const QString &texto)
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->Monitoragem(texto); }, false, m_janela.contexto());
}

QString fornecedorDaLinha(JanelaProducao &janela)
{
    db::Query &linha = janela.Q_Empresa();
    const QString fornecedor = linha.FieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).AsString();
    if (fornecedor == QLatin1String("Asuan"))
        return fornecedor;
    // The pseudo-line "TODAS" stands for the user's Aplipack lines when there are any.
    db::Query &aplipacks = janela.Q_ValidaTodasLinhasAplipack();
    if (linha.FieldByName(QStringLiteral("descricao")).AsString() == QLatin1String("TODAS") && aplipacks.Active()
        && !aplipacks.IsEmpty())
        return QStringLiteral("Aplipack");
    return fornecedor;
}

std::unique_ptr<CanalEsteira> criarCanalEsteira(const QString &fornecedor, JanelaProducao &janela)
{
    if (fornecedor == QLatin1String("Torfresma"))
        return std::make_unique<CanalTorfresma>(janela);
    if (fornecedor == QLatin1String("Aplipack"))
        return std::make_unique<CanalAplipack>(janela);
    if (fornecedor == QLatin1String("Asuan"))
        return std::make_unique<CanalAsuan>(janela);
    // Any other vendor (usually none): the station's own reader and scale.
    return std::make_unique<CanalLeitorBalanca>(janela);
}

} // namespace tervo
