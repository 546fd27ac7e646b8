#include "FornecedoresEsteira.h"

#include "CanalAplipack.h"
#include "CanalAsuan.h"
#include "CanalLeitorBalanca.h"
#include "CanalTorfresma.h"

#include <QStringList>

namespace tervo {

namespace {

template <class Canal>
std::unique_ptr<CanalEsteira> criar(JanelaProducao &janela)
{
    return std::make_unique<Canal>(janela);
}

} // namespace

const TabelaFornecedores &fornecedoresEsteira()
{
    static const TabelaFornecedores tabela = {
        {QStringLiteral("Torfresma"), TransporteEsteira::ServidorTcp, criar<CanalTorfresma>,
         QStringLiteral("tervo-sim-esteira --protocolo torfresma")},
        {QStringLiteral("Aplipack"), TransporteEsteira::ClienteTcp, criar<CanalAplipack>,
         QStringLiteral("tervo-sim-esteira --protocolo aplipack")},
        {QStringLiteral("Asuan"), TransporteEsteira::Opc, criar<CanalAsuan>, QStringLiteral("node tools/simulador-asuan/simulador.js (do código-fonte)")},
        {QString(), TransporteEsteira::LeitorBalanca, criar<CanalLeitorBalanca>, QStringLiteral("tervo-sim-periferico")},
    };
    return tabela;
}

QString normalizarFornecedor(const QString &nome) { return nome.trimmed(); }

const FornecedorEsteira *acharFornecedor(const TabelaFornecedores &tabela, const QString &nome)
{
    const QString procurado = normalizarFornecedor(nome);
    for (const FornecedorEsteira &f : tabela)
        if (procurado.compare(f.nome, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString nomesDosFornecedores(const TabelaFornecedores &tabela)
{
    QStringList nomes;
    for (const FornecedorEsteira &f : tabela)
        nomes << (f.nome.isEmpty() ? QStringLiteral("(nenhum: leitor e balança)") : f.nome);
    return nomes.join(QStringLiteral(", "));
}

} // namespace tervo
