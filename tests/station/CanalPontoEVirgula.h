/*
 * Test-only conveyor channel for a vendor that sends one box per semicolon-separated line, built
 * on the TCP server channel and added to the vendor table through linhaDaTabela. Lines are cut by
 * DivisorLinhas, turned into box fields for montar, and answered as Latin-1 text ended by CR LF.
 */
#pragma once

#include "CanalServidorTcp.h"
#include "CicloCaixa.h"
#include "DivisorLinhas.h"
#include "FornecedoresEsteira.h"

namespace tervo::test {

/// A controller that connects to the station and sends one box per line,
/// "PPPPPP;EEEEEEEEEEEE;GGGGGG;QQQ" (product, pre-label, grams, pieces), and
/// hears "OK" or "NOK;" and the four digits of the error code, each a line.
class CanalPontoEVirgula : public CanalServidorTcp {
public:
    using CanalServidorTcp::CanalServidorTcp;
    QString fornecedor() const override { return QStringLiteral("PontoEVirgula"); }

    static FornecedorEsteira linhaDaTabela()
    {
        return {QStringLiteral("PontoEVirgula"), TransporteEsteira::ServidorTcp,
                [](JanelaProducao &j) -> std::unique_ptr<CanalEsteira> { return std::make_unique<CanalPontoEVirgula>(j); },
                QString()};
    }

protected:
    std::unique_ptr<Enquadrador> novoEnquadrador() const override
    {
        return std::make_unique<EnquadradorDe<DivisorLinhas>>();
    }
    QString fimDaMensagem() const override { return QStringLiteral("fim de linha"); }
    QString caixaDaMensagem(CicloCaixa &ciclo, const QString &mensagem) override
    {
        const QStringList f = mensagem.split(u';');
        if (f.size() != 4) {
            // A line without exactly four fields never reaches montar; it is rejected with E0001
            // and the raw line is returned.
            ciclo.vERRO = textoErro(ErroEsteira::E0001);
            return mensagem;
        }
        ciclo.preEtiquetaLida = f[1];
        CamposCaixa campos;
        campos.produto = f[0];
        campos.preEtiqueta = f[1];
        campos.gramas = f[2];
        campos.pecas = f[3];
        return montar(ciclo, campos, mensagem);
    }
    QString respostaDaCaixa(const CicloCaixa &ciclo, bool aceita) const override
    {
        // The error code is zero-padded to four digits, so code 4 answers "NOK;0004".
        return aceita ? QStringLiteral("OK") : QStringLiteral("NOK;%1").arg(codigoDaMensagem(ciclo.vERRO), 4, 10, QChar(u'0'));
    }
    QByteArray codificarResposta(const QString &resposta) const override { return resposta.toLatin1() + "\r\n"; }
    // Takes the second field even when the field count is wrong, so
    // "001234;000000056789;025340;012" gives "000000056789".
    QString preEtiquetaDaMensagem(const QString &mensagem) const override { return mensagem.section(u';', 1, 1); }
};

} // namespace tervo::test
