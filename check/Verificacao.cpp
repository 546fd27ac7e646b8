/*
 * Runs the station check in a fixed order and passes each result to the Relatar callback as soon
 * as it is produced. The order is: schema version and completeness, the station's parameter row,
 * each active automated line by its conveyor vendor's transport, the printer ports, and the label
 * layouts for the configured Zebra resolution. The parameter row read by parametrosDaEstacao
 * supplies the OPC server, the printer ports and the resolution that the later steps use, and
 * without that row the run ends right after the schema item. Device probing is done by the
 * Dispositivos functions; this file reads the database through db::Query and decides which probes
 * run and which ones a failed step skips.
 */
#include "Verificacao.h"

#include "Database.h"
#include "Dispositivos.h"
#include "FornecedoresEsteira.h"
#include "Query.h"
#include "SchemaInstaller.h"
#include "TParametrizacaoPeriferico.h"

#include <QSet>

namespace tervo::check {

namespace {

// Builds a report item and keeps the hint only on failure, the same helper as in Dispositivos.
ItemVerificacao item(bool ok, const QString &texto, const QString &dica = {}) { return {ok, texto, ok ? QString() : dica}; }

// One active production line with an automated conveyor. fornecedor is already normalized, so
// acharFornecedor can look it up directly.
struct Linha {
    int id = 0;
    QString descricao, fornecedor, host;
    int porta = 0;
};

void verificarEsquema(db::Database &banco, const OpcoesVerificacao &o, const Relatar &relatar)
{
    const int versao = schema::schemaVersion(banco);
    const QStringList faltam = schema::missingSchemaItems(banco);
    // The check passes only when the version equals kSchemaVersion and no table or column is
    // missing.
    if (versao == schema::kSchemaVersion && faltam.isEmpty()) {
        relatar(item(true, QStringLiteral("esquema na versão %1, completo").arg(versao)));
        return;
    }
    QString texto = versao > schema::kSchemaVersion
                        ? QStringLiteral("esquema na versão %1, mais nova que a %2 deste programa").arg(versao).arg(schema::kSchemaVersion)
                        : QStringLiteral("esquema na versão %1 (esperada %2)").arg(versao).arg(schema::kSchemaVersion);
    // At most five missing names are listed, followed by ", ..." when there are more; with seven
    // missing, for example, the first five are shown and then ", ...".
    if (!faltam.isEmpty())
        texto += QStringLiteral(", faltam %1 tabela(s)/coluna(s): %2").arg(faltam.size()).arg(faltam.mid(0, 5).join(QStringLiteral(", ")))
                 + (faltam.size() > 5 ? QStringLiteral(", ...") : QString());
    // A database newer than the program calls for the matching package. An older or incomplete
    // schema calls for the init command given in the options.
    relatar(item(false, texto,
                 versao > schema::kSchemaVersion ? QStringLiteral("instale a versão do pacote que acompanha o banco")
                                                 : QStringLiteral("atualize o esquema: ") + o.comandoInitDb));
}

// Reads the station's row for the given station and company and returns nullopt when there is
// none; in that case the output arguments are left untouched. Otherwise it fills the trimmed
// resolution, the non-blank printer ports and the untrimmed OPC server name, and returns the row
// id, which the caller only tests for presence.
std::optional<double> parametrosDaEstacao(const OpcoesVerificacao &o, QString *resolucao, QStringList *impressoras,
                                          QString *servidorOpc)
{
    db::Query q;
    q.Add(QStringLiteral("select p.id_parametro_balanca, p.porta_impressora_1, p.porta_impressora_2,"));
    q.Add(QStringLiteral("       p.resolucao_impressora_zebra, p.plc_tag_server"));
    q.Add(QStringLiteral("  from tervo_pcp.parametro_balanca p"));
    q.Add(QStringLiteral(" where p.estacao = :estacao and p.codigo_empresa = :empresa"));
    q.ParamByName(QStringLiteral("estacao")) = o.estacao;
    q.ParamByName(QStringLiteral("empresa")) = o.empresa;
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    *resolucao = q.FieldByName(QStringLiteral("resolucao_impressora_zebra")).AsString().trimmed();
    // Blank ports are dropped while order is kept, so a station that has only port 2 gets a
    // one-entry list.
    for (const char *coluna : {"porta_impressora_1", "porta_impressora_2"}) {
        const QString porta = q.FieldByName(QLatin1String(coluna)).AsString().trimmed();
        if (!porta.isEmpty())
            *impressoras << porta;
    }
    *servidorOpc = q.FieldByName(QStringLiteral("plc_tag_server")).AsString();
    return q.FieldByName(QStringLiteral("id_parametro_balanca")).AsFloat();
}

QList<Linha> linhasAutomaticas(int empresa)
{
    db::Query q;
    q.Add(QStringLiteral("select l.id_linha_producao, l.descricao, l.fornecedor_esteira_automat,"));
    q.Add(QStringLiteral("       l.host_automatizacao, l.port_automatizacao"));
    q.Add(QStringLiteral("  from tervo_pcp.linha_producao l"));
    q.Add(QStringLiteral(" where l.codigo_empresa = :empresa and l.ativa = 1 and l.utiliza_esteira_automatizada = 1"));
    // Ordering by id keeps the report order stable and fixes which line checks the shared reader
    // and scale first.
    q.Add(QStringLiteral(" order by l.id_linha_producao"));
    q.ParamByName(QStringLiteral("empresa")) = empresa;
    q.Open();
    QList<Linha> linhas;
    for (q.First(); !q.Eof(); q.Next())
        linhas << Linha{int(q.FieldByName(QStringLiteral("id_linha_producao")).AsInteger()),
                        q.FieldByName(QStringLiteral("descricao")).AsString(),
                        normalizarFornecedor(q.FieldByName(QStringLiteral("fornecedor_esteira_automat")).AsString()),
                        q.FieldByName(QStringLiteral("host_automatizacao")).AsString(),
                        int(q.FieldByName(QStringLiteral("port_automatizacao")).AsInteger())};
    return linhas;
}

/// The reader and scale of the station, as a line without a conveyor vendor uses them.
void verificarLeitorBalanca(const OpcoesVerificacao &o, const QString &rotulo, const Relatar &relatar)
{
    // The third argument of 0 loads the station's own peripheral settings. If the record is not
    // Parametrizado, one failure is reported and nothing else is probed.
    const TParametrizacaoPeriferico r = CarregarParametrizacaoPeriferico(o.empresa, o.estacao, 0);
    if (!r.Parametrizado) {
        relatar(item(false, rotulo + QStringLiteral(": a estação não tem balança parametrizada"),
                     QStringLiteral("cadastre o item da balança da estação (tervo_pcp.parametro_balanca_item)")));
        return;
    }
    const QString leitor = rotulo + QStringLiteral(", leitor");
    ItemVerificacao resolvida = portaSerialResolvida(leitor, r.PortaComunicacaoLeitor);
    relatar(resolvida);
    // Opening the reader port is tried only after its name has resolved to an existing path.
    if (resolvida.ok)
        relatar(portaSerialAbre(leitor, r.PortaComunicacaoLeitor));
    // The scale item's text is prefixed with the line's label so the report says which line it
    // belongs to.
    const auto pacote = [&] {
        ItemVerificacao item = balancaEnviaPacote(r, o.esperaBalancaMs);
        item.texto = rotulo + QStringLiteral(", ") + item.texto;
        return item;
    };
    // A network scale has no serial port, so the port checks are skipped and only the packet check
    // runs.
    if (r.balancaComunicacao == QLatin1String("I")) {
        relatar(pacote());
        return;
    }
    const QString balanca = rotulo + QStringLiteral(", balança");
    resolvida = portaSerialResolvida(balanca, r.PortaComunicacao);
    relatar(resolvida);
    // Each serial step runs only if the step before it passed: resolve, then open, then read a
    // packet.
    if (!resolvida.ok)
        return;
    const ItemVerificacao abre = portaSerialAbre(balanca, r.PortaComunicacao);
    relatar(abre);
    if (abre.ok)
        relatar(pacote());
}

void verificarLinhas(const OpcoesVerificacao &o, const QString &servidorOpc, const Relatar &relatar)
{
    QList<Linha> linhas = linhasAutomaticas(o.empresa);
    // With a line number given, only that line is checked. When the line is not among the active
    // automated ones, the result is a failure that names the line instead of the company.
    if (o.linha) {
        linhas.removeIf([&](const Linha &l) { return l.id != *o.linha; });
        if (linhas.isEmpty()) {
            relatar(item(false, QStringLiteral("linha %1 não é uma linha automática ativa da empresa %2").arg(*o.linha).arg(o.empresa),
                         QStringLiteral("confira o número da linha (ativa = 1, utiliza_esteira_automatizada = 1)")));
            return;
        }
    } else if (linhas.isEmpty()) {
        relatar(item(false, QStringLiteral("a empresa %1 não tem linha automática ativa").arg(o.empresa),
                     QStringLiteral("ative a esteira automatizada de uma linha de produção")));
        return;
    }
    // A vendor table supplied in the options takes precedence over the built-in one.
    const TabelaFornecedores &tabela = o.fornecedores ? *o.fornecedores : fornecedoresEsteira();
    // The reader and scale belong to the station, so they are probed for the first LeitorBalanca
    // line only, and later lines point back to that result.
    bool leitorVerificado = false;
    for (const Linha &l : std::as_const(linhas)) {
        const QString rotulo = QStringLiteral("linha %1 (%2)").arg(l.id).arg(l.descricao);
        const FornecedorEsteira *f = acharFornecedor(tabela, l.fornecedor);
        if (!f) {
            // The station refuses to start such a line: it is no reader-and-scale line either.
            relatar(item(false, rotulo + QStringLiteral(": fornecedor de esteira \"%1\" desconhecido").arg(l.fornecedor),
                         QStringLiteral("corrija fornecedor_esteira_automat da linha; previstos: ") + nomesDosFornecedores(tabela)));
            continue;
        }
        // A controller that does not answer yet: the line can be tried with its stand-in.
        const auto comSimulador = [&](ItemVerificacao i) {
            if (!i.ok && !f->simulador.isEmpty())
                i.dica += QStringLiteral("; para ensaiar a linha sem a esteira: ") + f->simulador;
            return i;
        };
        // The vendor's transport decides the probe: listen locally, connect out, connect through
        // OPC, or check the station's reader and scale.
        switch (f->transporte) {
        case TransporteEsteira::ServidorTcp:
            relatar(portaEscutaLivre(rotulo, f->nome, l.porta));
            break;
        case TransporteEsteira::ClienteTcp:
            relatar(comSimulador(servidorAcessivel(rotulo, f->nome, l.host, l.porta)));
            break;
        case TransporteEsteira::Opc:
            // Every OPC line uses the station's single plc_tag_server value.
            relatar(comSimulador(servidorOpcAcessivel(rotulo, servidorOpc)));
            break;
        case TransporteEsteira::LeitorBalanca:
            if (!leitorVerificado) {
                // The reader and scale belong to the station: once for every line that uses them.
                verificarLeitorBalanca(o, rotulo, relatar);
                leitorVerificado = true;
            } else {
                relatar(item(true, rotulo + QStringLiteral(": leitor e balança da estação, verificados acima")));
            }
            break;
        }
    }
}

/// The ZPL column of a printer resolution code, as the label run picks it.
QString colunaDaResolucao(const QString &codigo, QString *dpi)
{
    // Maps a resolution code to the layout column and dpi text; code "2", for example, gives
    // layout_etiqueta_300dpi and "300". An unknown code returns an empty column and leaves dpi
    // unchanged.
    static const struct {
        const char *codigo, *coluna, *dpi;
    } resolucoes[] = {{"1", "layout_etiqueta", "203"}, {"2", "layout_etiqueta_300dpi", "300"},
                      {"3", "layout_etiqueta_600dpi", "600"}};
    for (const auto &r : resolucoes) {
        if (codigo == QLatin1String(r.codigo)) {
            *dpi = QLatin1String(r.dpi);
            return QLatin1String(r.coluna);
        }
    }
    return {};
}

QList<double> layoutsEmUso(int empresa)
{
    // Collects the distinct layout ids in use: those of materials and order items, plus the error
    // pre-label layouts of this company's active automated lines. The ids come back sorted.
    db::Query q;
    q.Add(QStringLiteral("select distinct x.id_layout_exp from ("));
    q.Add(QStringLiteral("  select m.id_layout_exp from tervo_mat.material m where m.id_layout_exp is not null"));
    q.Add(QStringLiteral("  union select i.id_layout_exp from tervo_pcp.item_tabela_pcp i where i.id_layout_exp is not null"));
    q.Add(QStringLiteral("  union select l.id_layout_pre_etq_erro from tervo_pcp.linha_producao l"));
    q.Add(QStringLiteral("   where l.codigo_empresa = :empresa and l.ativa = 1 and l.utiliza_esteira_automatizada = 1"));
    q.Add(QStringLiteral("     and l.id_layout_pre_etq_erro is not null) x"));
    q.Add(QStringLiteral(" order by x.id_layout_exp"));
    q.ParamByName(QStringLiteral("empresa")) = empresa;
    q.Open();
    QList<double> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids << q.FieldByName(QStringLiteral("id_layout_exp")).AsFloat();
    return ids;
}

void verificarLayouts(const OpcoesVerificacao &o, const QString &resolucao, const Relatar &relatar)
{
    QString dpi;
    // An empty resolution is treated as code "1", which is 203 dpi.
    const QString coluna = colunaDaResolucao(resolucao.isEmpty() ? QStringLiteral("1") : resolucao, &dpi);
    if (coluna.isEmpty()) {
        relatar(item(false, QStringLiteral("resolução da impressora Zebra \"%1\" não prevista").arg(resolucao),
                     QStringLiteral("use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi) em resolucao_impressora_zebra da estação")));
        return;
    }
    // Each layout id gets its own lookup and produces exactly one item.
    for (const double id : layoutsEmUso(o.empresa)) {
        db::Query q;
        q.Add(QStringLiteral("select l.descricao, nvl(l.novo_layout, 0) novo_layout, l.layout_etiqueta,"));
        q.Add(QStringLiteral("       l.layout_etiqueta_300dpi, l.layout_etiqueta_600dpi"));
        q.Add(QStringLiteral("  from tervo_ven.layout_exp l"));
        q.Add(QStringLiteral(" where l.id_layout_exp = :id_layout_exp"));
        q.ParamByName(QStringLiteral("id_layout_exp")) = id;
        q.Open();
        // The id is formatted with no decimals, so 42.0 becomes "layout 42".
        const QString nome = QStringLiteral("layout %1").arg(id, 0, 'f', 0);
        if (q.IsEmpty()) {
            relatar(item(false, nome + QStringLiteral(" não cadastrado"),
                         QStringLiteral("cadastre-o em tervo_ven.layout_exp ou corrija o material, o item da ordem ou a linha que o usa")));
            continue;
        }
        const QString rotulo = nome + QStringLiteral(" (%1)").arg(q.FieldByName(QStringLiteral("descricao")).AsString());
        // nvl turns a null novo_layout into 0. Only the value 1 marks a layout with ZPL per
        // resolution, and any other layout passes without a column check.
        if (q.FieldByName(QStringLiteral("novo_layout")).AsInteger() != 1) {
            relatar(item(true, rotulo + QStringLiteral(": layout de campos (sem ZPL por resolução)")));
            continue;
        }
        // The layout passes when the column for the station's resolution is non-blank after
        // trimming. The hint names that column in upper case.
        const bool tem = !q.FieldByName(coluna).AsString().trimmed().isEmpty();
        relatar(item(tem, rotulo + (tem ? QStringLiteral(": ZPL de %1 dpi presente").arg(dpi)
                                        : QStringLiteral(": sem ZPL de %1 dpi").arg(dpi)),
                     QStringLiteral("preencha %1 do layout, ou mude resolucao_impressora_zebra da estação").arg(coluna.toUpper())));
    }
}

} // namespace

// Formats an item as one report line. A pass gets a check mark; a failure gets a cross, with the
// hint after a dash when the hint is not empty.
QString linhaDoItem(const ItemVerificacao &item)
{
    if (item.ok)
        return QStringLiteral("✓ ") + item.texto;
    return QStringLiteral("✗ ") + item.texto + (item.dica.isEmpty() ? QString() : QStringLiteral(" — ") + item.dica);
}

void verificarEstacao(db::Database &banco, const OpcoesVerificacao &o, const Relatar &relatar)
{
    // The schema item is always reported, even when the station row turns out to be missing.
    verificarEsquema(banco, o, relatar);
    QString resolucao, servidorOpc;
    QStringList impressoras;
    const auto id = parametrosDaEstacao(o, &resolucao, &impressoras, &servidorOpc);
    if (!id) {
        relatar(item(false, QStringLiteral("estação %1 sem parâmetros na empresa %2").arg(o.estacao).arg(o.empresa),
                     QStringLiteral("cadastre tervo_pcp.parametro_balanca da estação, ou indique --station com o nome cadastrado")));
        return;
    }
    relatar(item(true, QStringLiteral("estação %1: parâmetros presentes (empresa %2)").arg(o.estacao).arg(o.empresa)));
    verificarLinhas(o, servidorOpc, relatar);
    // A station with no printer port is reported as a failure, but the layout check still runs
    // afterwards.
    if (impressoras.isEmpty())
        relatar(item(false, QStringLiteral("estação %1 sem porta de impressora").arg(o.estacao),
                     QStringLiteral("informe porta_impressora_1 nos parâmetros da estação")));
    for (int i = 0; i < impressoras.size(); ++i) {
        const QString rotulo = QStringLiteral("impressora");
        const ItemVerificacao acessivel = impressoraAcessivel(rotulo, impressoras[i]);
        relatar(acessivel);
        // The status is asked for only after the port proved reachable, and statusImpressora gives
        // nothing for ports other than tcp.
        if (acessivel.ok)
            if (const std::optional<ItemVerificacao> status = statusImpressora(rotulo, impressoras[i]))
                relatar(*status);
        // The test label depends only on reachability and the option; a failed status does not
        // stop it.
        if (acessivel.ok && o.etiquetaTeste)
            relatar(etiquetaDeTeste(rotulo, impressoras[i]));
    }
    // Layouts are checked last, using the resolution read from the station row.
    verificarLayouts(o, resolucao, relatar);
}

} // namespace tervo::check
