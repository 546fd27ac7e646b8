// The checks of a box string before anything is written, and the choice of
// its production order, dates and tare.
#include "CicloCaixa.h"

#include "CaixaString.h"
#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"
#include "Transaction.h"

namespace tervo {

namespace {
/// Whole text read as a number; nothing when it is not one.
std::optional<qlonglong> inteiro(const QString &texto)
{
    // toLongLong takes the trimmed text, sign included. Empty text, text that is not a number and
    // values beyond qlonglong all give nullopt.
    bool ok = false;
    const qlonglong v = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

/// A pre-label as printed: its digits and nothing else (no sign, no blanks),
/// so "+000100007" is not read as the pre-label 100007.
std::optional<qlonglong> soDigitos(const QString &texto)
{
    if (texto.isEmpty())
        return std::nullopt;
    // Any character that is not a digit, including a sign or a blank, refuses the text. Twenty
    // digits still fail in inteiro through overflow.
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return inteiro(texto);
}
} // namespace

// Execute calls this before each wait for a box, so no field of the previous box reaches the next
// one. It also clears the window's reader and scale return values. vLinhaProducao, Origem and
// utiliza_rendimento are not reset here and carry over between boxes.
void CicloCaixa::LimpaDadosCaixa()
{
    m_janela.vRetornoComPortLeitor().set(QString());
    m_janela.vRetornoComPortBalanca().set(QString());
    vERRO.clear();
    FCodigoProduto.clear();
    FNumeroCaixa.clear();
    FTemperatura.clear();
    FTipoLinha.clear();
    FPecas.clear();
    FPeso.clear();
    FPesoUN.clear();
    FSequencialProduto.clear();
    FRetorno.clear();
    preEtiquetaLida.clear();
    layout_padrao = true;
    data_producao = QVariant();
    data_Validade = QVariant();
    data_abate = QVariant();
    numero_op.clear();
    vIdLoteEntrada = 0;
    vMotivoEtiqueta.clear();
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
    m_agora = QDateTime();
    // Drops any server-time query the previous box sent ahead, so agoraDaCaixa reads a fresh time.
    m_relogio.reset();
}

// The first call for a box reads the server time from the query ValidarCaixa sent ahead, or from
// DataServidor when none was sent. Every later call returns that cached time, so all of a box's
// dates agree.
QDateTime CicloCaixa::agoraDaCaixa()
{
    if (!m_agora.isValid())
        m_agora = m_relogio ? LerDataServidor(*m_relogio) : DataServidor();
    m_relogio.reset();
    return m_agora;
}

// With enviar false it only sets the SQL and the parameter, for a caller that opens Q_Aux itself
// as step 4 does.
void CicloCaixa::enviarPreEtiqueta(double preEtiqueta, bool enviar)
{
    db::Query &aux = q("Q_Aux");
    aux.SQL() = QStringList{QStringLiteral(" select pe.id_pre_etiqueta"),
                            QStringLiteral("      , pe.id_linha_producao"),
                            QStringLiteral("      , pe.amostra"),
                            QStringLiteral("      , pe.data_coleta_amostra"),
                            QStringLiteral("      , l.codigo_empresa"),
                            QStringLiteral("   from tervo_pcp.pre_Etiqueta pe,"),
                            QStringLiteral("        tervo_pcp.linha_producao l"),
                            QStringLiteral(" where  l.id_linha_producao   = pe.id_linha_producao"),
                            QStringLiteral("   and pe.id_pre_etiqueta    = :id_pre_etiqueta")};
    aux.ParamByName(QStringLiteral("id_pre_etiqueta")) = preEtiqueta;
    if (enviar)
        aux.Enviar();
}

// Same shape for the order item's situation: CarregaOrdemProducao sends it ahead, then opens it
// with enviar false.
void CicloCaixa::enviarSituacaoItem(qlonglong idItem, bool enviar)
{
    db::Query &aux = q("Q_Aux");
    aux.Close();
    aux.SQL() = QStringList{QStringLiteral(" SELECT i.situacao,"), QStringLiteral("        i.quantidade_produzida,"),
                            QStringLiteral("        i.id_processo"), QStringLiteral("   FROM tervo_pcp.item_tabela_pcp i,"),
                            QStringLiteral("        tervo_ven.produto p"),
                            QStringLiteral("  WHERE i.sequencial_produto = p.sequencial_produto"),
                            QStringLiteral("    AND i.id_item_tabela_pcp = :id_item_tabela_pcp")};
    aux.ParamByName(QStringLiteral("id_item_tabela_pcp")) = idItem;
    if (enviar)
        aux.Enviar();
}

// Checks run in order, and each one runs only while vERRO is empty, so the box carries the first
// error found. A box the channel has already rejected is left untouched.
void CicloCaixa::ValidarCaixa()
{
    if (!vERRO.isEmpty())
        return;  // the channel already rejected it (NO LEIDO, unreadable reader string, ...)
    const PartesCaixa partes = partesDaCaixa(FRetorno);
    // 1-2. Product and pre-label. A part that is no number is rejected, not fatal.
    const auto produto = inteiro(partes.codigoProduto);
    // A code that parses is kept in number form ("007" becomes "7"); otherwise the trimmed text is
    // kept, so the rejection shows what was read.
    FCodigoProduto = produto ? QString::number(*produto) : partes.codigoProduto.trimmed();
    if (!produto || *produto == 0)
        erro(ErroEsteira::E0001);
    FNumeroCaixa = partes.numeroCaixa;
    const auto preEtiqueta = soDigitos(FNumeroCaixa);
    // soDigitos reads "0000000000" as 0, so that string is refused here by name.
    if (vERRO.isEmpty() && (FNumeroCaixa.isEmpty() || FNumeroCaixa == QLatin1String("0000000000") || !preEtiqueta))
        erro(ErroEsteira::E0001);
    // 3. A box already registered. Not one whose lot entry was cancelled because
    // its label did not print: that box is registered when it is fed again.
    // Its look-ups go out together (3, 4, the line as the last box had it, the
    // server's time, the run's company parameters) and are read in turn: one
    // wait for the server, not five.
    // What a rejection makes needless was only read.
    db::Query registrada;
    if (vERRO.isEmpty()) {
        registrada.SQL() = QStringList{QStringLiteral(" select pa.id_lote_entrada from tervo_pcp.producao_automatica pa"),
                                       QStringLiteral("  where pa.id_pre_etiqueta = :id_pre_etiqueta"),
                                       QStringLiteral("  and pa.id_lote_entrada is not null"),
                                       QStringLiteral("  and not exists (select 1 from tervo_pcp.lote_entrada_nao_impresso n"),
                                       QStringLiteral("                   where n.id_lote_entrada = pa.id_lote_entrada)")};
        registrada.ParamByName(QStringLiteral("id_pre_etiqueta")) = double(*preEtiqueta);
        registrada.Enviar();
        enviarPreEtiqueta(double(*preEtiqueta));
        // vLinhaProducao still holds the previous box's line, since LimpaDadosCaixa keeps it; the
        // first box of a run sends no line query ahead.
        if (vLinhaProducao != 0) {
            db::Query &linha = q("Q_LinhaProducao");
            linha.ParamByName(QStringLiteral("id_linha_producao")) = vLinhaProducao;
            linha.Enviar();
        }
        // Sent ahead and kept in m_relogio, so agoraDaCaixa reads this answer without another
        // round trip.
        m_relogio = ConsultaDataServidor();
        m_relogio->Enviar();
        // Company parameters go out only when Q_Empresa has a current row.
        if (db::Query &empresa = q("Q_Empresa"); empresa.Active() && !empresa.Eof()) {
            db::Query &parametros = q("Q_Parametros");
            parametros.ParamByName(QStringLiteral("codigo_empresa")) =
                empresa.FieldByName(QStringLiteral("codigo_empresa")).Value().toDouble();
            parametros.Enviar();
        }
        registrada.Open();
        // Any row means the pre-label is already registered with a lot entry that still stands,
        // and the box is rejected with E0005.
        if (!registrada.IsEmpty())
            erro(ErroEsteira::E0005);
    }
    // 4. The pre-label and its line.
    if (vERRO.isEmpty()) {
        db::Query &aux = q("Q_Aux");
        aux.Close();
        enviarPreEtiqueta(double(*preEtiqueta), false);
        aux.Open();
        if (aux.IsEmpty()) {
            erro(ErroEsteira::E0004);
        } else {
            // The pre-label's line replaces vLinhaProducao, which the next box uses when it sends
            // the line query ahead.
            vLinhaProducao = aux.FieldByName(QStringLiteral("id_linha_producao")).AsFloat();
            empresaDaPreEtiqueta = aux.FieldByName(QStringLiteral("codigo_empresa")).Value();
            const QString amostra = aux.FieldByName(QStringLiteral("amostra")).AsString();
            const bool semColeta = aux.FieldByName(QStringLiteral("data_coleta_amostra")).IsNull();
            // When the line opens, its error-label switch replaces the one the thread read from
            // Q_Empresa at start.
            if (!abrirLinhaProducao())
                erro(ErroEsteira::E0014);
            else
                vImprimiEtiquetaErro =
                    int(q("Q_LinhaProducao").FieldByName(QStringLiteral("imprime_etiqueta_erro")).AsInteger());
            // A pre-label marked as a sample but not yet collected is rejected with E0018.
            if (amostra == QLatin1String("S") && semColeta)
                erro(ErroEsteira::E0018);
        }
    }
    // 5-6. Weight and pieces.
    if (vERRO.isEmpty()) {
        FTemperatura = partes.temperatura;
        FTipoLinha = partes.tipoLinha;
        FPeso = partes.peso;
        // The weight is read in grams with the database's decimal separator, then turned into
        // kilograms: 12500 becomes 12.5. Zero, negative or unreadable weights give E0002.
        const auto gramas = numeroDaCaixa(FPeso, db::formatSettings().decimalSeparator);
        Peso_Gravar = gramas ? *gramas / 1000.0 : 0;
        if (!gramas || Peso_Gravar <= 0)
            erro(ErroEsteira::E0002);
    }
    // A count that is no number is no reading, whatever the line: never 0 pieces.
    std::optional<double> pecas;
    if (vERRO.isEmpty()) {
        FPecas = partes.pecas;
        pecas = numeroDaCaixa(FPecas);
        // "00" counts as no reading only when the channel demands pieces.
        if (!pecas || (exigePecas && FPecas == QLatin1String("00")))
            erro(ErroEsteira::E0010);
    }
    if (!vERRO.isEmpty())
        return;
    // 7. Line data.
    db::Query &linha = q("Q_LinhaProducao");
    Operacao = linha.FieldByName(QStringLiteral("tipo_processo")).AsString();
    v_origem = Operacao;
    static const std::pair<const char *, const char *> origens[] = {{"D", "P"}, {"E", "E"}, {"M", "M"}, {"I", "I"}, {"T", "T"}};
    for (const auto &[processo, origem] : origens)
        if (Operacao == QLatin1String(processo))
            Origem = QLatin1String(origem);
    db::Query &processo = q("Q_Processo");
    codigo_almoxarifado = QVariant();
    // The storage location comes from the process when it is positive, otherwise from the line's
    // production location. When both are missing it stays null, and the order item fills it after
    // step 9.
    if (processo.Active() && !processo.Eof() && processo.FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).AsFloat() > 0)
        codigo_almoxarifado = processo.FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).AsFloat();
    else if (!linha.FieldByName(QStringLiteral("codigo_almoxarifado_producao")).IsNull())
        codigo_almoxarifado = linha.FieldByName(QStringLiteral("codigo_almoxarifado_producao")).AsFloat();
    producao = reprocessa = reimpressao = false;
    // 8. Yield switch.
    if (db::isNullValue(utiliza_rendimento) || utiliza_rendimento.toString().isEmpty()) {
        const QVariant v = ValorConfiguracao(QStringLiteral("utiliza_rendimento"));
        utiliza_rendimento = db::isNullValue(v) ? QVariant(0) : v;
    }
    // 9. Order, product, dates, tare.
    CarregaOrdemProducao(FCodigoProduto);
    if (!vERRO.isEmpty())
        return;
    // The line gave no storage location: the current box's order item does.
    if (db::isNullValue(codigo_almoxarifado) && q("Q_OrdemProducao").Active() && !q("Q_OrdemProducao").Eof())
        codigo_almoxarifado = q("Q_OrdemProducao").FieldByName(QStringLiteral("codigo_almoxarifado")).AsFloat();
    // 10. Pieces.
    if (*pecas < peca_minima)
        erro(ErroEsteira::E0011);
    else if (*pecas > peca_maxima)
        erro(ErroEsteira::E0012);
    if (!vERRO.isEmpty())
        return;
    // 11-12. Net weight and its range.
    Peso_Gravar -= p_tara;
    db::Query &detalhes = q("Q_DetalhesProduto");
    const auto campo = [&](const char *nome) { return detalhes.FieldByName(QLatin1String(nome)); };
    // With a fixed standard weight, a net weight inside the allowed variation is recorded as the
    // standard, and the real one is kept in vPesoPadraoReal. For example, a standard of 10 with
    // variations 0.2 and 0.3 accepts 9.8 to 10.3, so 10.1 is recorded as 10.
    if (campo("permite_peso_padrao").AsInteger() == 1 && campo("tipo_peso_padrao").AsString() == QLatin1String("V")) {
        vPesoPadraoReal = Peso_Gravar;
        const double padrao = campo("peso_liquido").AsFloat();
        pesopadraoMinimo = padrao - campo("variacao_peso_padrao_minimo").AsFloat();
        pesopadraoMaximo = padrao + campo("variacao_peso_padrao_maximo").AsFloat();
        if (pesopadraoMinimo <= Peso_Gravar && Peso_Gravar <= pesopadraoMaximo)
            Peso_Gravar = padrao;
        else
            erro(ErroEsteira::E0015);
    } else if (Peso_Gravar < peso_minimo) {
        erro(ErroEsteira::E0008);
    } else if (Peso_Gravar > peso_maximo) {
        erro(ErroEsteira::E0009);
    }
    // 13. Pieces against the raw material that entered production.
    if (vERRO.isEmpty() && !FCodigoProduto.trimmed().isEmpty() && utilizaControlePC) {
        db::Query &validar = q("Q_ValidarEtiqueta");
        validar.Close();
        validar.ParamByName(QStringLiteral("CODIGO_PRODUTO")) = FCodigoProduto.trimmed();
        validar.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")) = campo("id_item_tabela_pcp").AsFloat();
        validar.Open();
        // More pieces than the raw material still has gives E0017.
        if (*pecas > validar.FieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).AsFloat())
            erro(ErroEsteira::E0017);
    }
}

// The hour strings are compared as text. Before the day's start hour, the box belongs to the day
// before: a start of "06:00" with a transaction time of "05:30" gives yesterday's date from the
// server time.
QDate CicloCaixa::dataDeProducaoDoDia()
{
    db::Query &parametros = q("Q_Parametros");
    const QString inicio = parametros.FieldByName(QStringLiteral("hora_inicio_dia")).AsString();
    const QString agora = parametros.FieldByName(QStringLiteral("hora_transacao")).AsString();
    QDate dia = agoraDaCaixa().date();
    if (!inicio.isEmpty() && agora < inicio)
        dia = dia.addDays(-1);
    return dia;
}

// Gathers the candidate orders for the product. The default query is used unless it is empty, has
// no order, or the line's process type is I. In those cases the priority query by line and process
// is used, and when that one is empty too, BuscaOrdemPrioritaria reopens it by product alone. The
// ids of whichever query was used fill IN list 9 before Q_OrdemProducao opens, and no row means
// E0006.
void CicloCaixa::SelecionaOrdemProducao(const QString &codigo)
{
    if (Operacao == QLatin1String("RE"))
        return;
    const QVariant empresa = q("Q_Empresa").FieldByName(QStringLiteral("codigo_empresa")).Value();
    db::Query &parametros = q("Q_Parametros");
    parametros.Close();
    parametros.ParamByName(QStringLiteral("codigo_empresa")) = empresa.toDouble();
    parametros.Open();
    db::Query &processo = q("Q_Processo");
    const double idProcesso = processo.Active() && !processo.Eof()
                                  ? processo.FieldByName(QStringLiteral("id_processo")).AsFloat()
                                  : 0;
    db::Query &padrao = q("Q_OrdemProducaoDefault");
    padrao.Close();
    padrao.ParamByName(QStringLiteral("codigo_empresa")) = empresa.toDouble();
    // An empty code is sent as "0".
    padrao.ParamByName(QStringLiteral("codigo_produto")) = codigo.isEmpty() ? QStringLiteral("0") : codigo;
    padrao.ParamByName(QStringLiteral("data")) = QDateTime(dataDeProducaoDoDia(), QTime(0, 0));
    padrao.ParamByName(QStringLiteral("id_linha_producao")) = vLinhaProducao;
    padrao.ParamByName(QStringLiteral("id_processo")) = idProcesso;
    padrao.Open();
    db::Query *candidatas = &padrao;
    const QString tipoProcesso = q("Q_LinhaProducao").FieldByName(QStringLiteral("tipo_processo")).AsString();
    if (!padrao.IsEmpty() && !padrao.FieldByName(QStringLiteral("id_tabela_pcp")).IsNull()
        && tipoProcesso != QLatin1String("I")) {
        generica = int(padrao.FieldByName(QStringLiteral("generica")).AsInteger());
    } else {
        db::Query &prioridade = q("Q_Prioridade_OP");
        prioridade.Close();
        prioridade.ParamByName(QStringLiteral("id_linha_producao")) = vLinhaProducao;
        prioridade.ParamByName(QStringLiteral("codigo_produto")) = FCodigoProduto;
        prioridade.ParamByName(QStringLiteral("id_processo")) = idProcesso;
        prioridade.Open();
        if (!prioridade.IsEmpty() && !prioridade.FieldByName(QStringLiteral("id_tabela_pcp")).IsNull())
            generica = int(prioridade.FieldByName(QStringLiteral("generica")).AsInteger());
        else
            BuscaOrdemPrioritaria();
        candidatas = &prioridade;
    }
    LimparClausulaIn(9);
    for (candidatas->First(); !candidatas->Eof(); candidatas->Next())
        InserirClausulaIn(9, candidatas->FieldByName(QStringLiteral("id_tabela_pcp")).AsFloat());
    db::Query &ordem = q("Q_OrdemProducao");
    ordem.Close();
    ordem.ParamByName(QStringLiteral("CODIGO_PRODUTO")) = FCodigoProduto;
    ordem.Open();
    if (ordem.IsEmpty())
        erro(ErroEsteira::E0006);
}

void CicloCaixa::BuscaOrdemPrioritaria()
{
    db::Query &prioridade = q("Q_Prioridade_OP");
    prioridade.Close();
    prioridade.ParamByName(QStringLiteral("codigo_produto")) = FCodigoProduto.trimmed();
    prioridade.Open();
    if (!prioridade.IsEmpty() && !prioridade.FieldByName(QStringLiteral("id_tabela_pcp")).IsNull())
        generica = int(prioridade.FieldByName(QStringLiteral("generica")).AsInteger());
}

void CicloCaixa::CarregaOrdemProducao(const QString &codigo)
{
    // No code, or a code of "0", loads no order and raises no error here.
    if (codigo.isEmpty() || codigo == QLatin1String("0"))
        return;
    SelecionaOrdemProducao(codigo);
    db::Query &detalhes = q("Q_DetalhesProduto");
    detalhes.Close();
    db::Query &ordem = q("Q_OrdemProducao");
    const bool comLinha = ordem.Active() && !ordem.Eof();
    const double idOrdem = comLinha ? ordem.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat() : 0;
    // An order row without an item for the product is no order for this box:
    // going on would keep the previous box's limits and register item 0.
    const double idItem = comLinha ? ordem.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).AsFloat() : 0;
    // Any failure here gives E0006 before a single limit is touched.
    if (idOrdem == 0 || idItem == 0) {
        detalhes.ParamByName(QStringLiteral("ORDEM_PRODUCAO")) = 0.0;
        erro(ErroEsteira::E0006);
        return;
    }
    numero_op = QString::number(idOrdem, 'f', 0);
    vERRO.clear();
    detalhes.ParamByName(QStringLiteral("ORDEM_PRODUCAO")) = idOrdem;
    detalhes.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")) = ordem.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).Value();
    detalhes.ParamByName(QStringLiteral("CODIGO_PRODUTO")) = codigo;
    detalhes.ParamByName(QStringLiteral("ORIGEM")) = Origem;
    // Sent ahead, so one round trip serves both this query and Q_DetalhesProduto. It is read after
    // the details, through enviarSituacaoItem with enviar false.
    enviarSituacaoItem(qlonglong(idItem));  // one wait for both
    detalhes.Open();
    if (detalhes.IsEmpty()) {
        erro(ErroEsteira::E0006);
        return;
    }
    const auto campo = [&](const char *nome) { return detalhes.FieldByName(QLatin1String(nome)); };

    enviarSituacaoItem(qlonglong(campo("id_item_tabela_pcp").AsInteger()), false);
    db::Query &aux = q("Q_Aux");
    aux.Open();
    // A cancelled order item (situation C) is rejected with E0016.
    if (aux.FieldByName(QStringLiteral("situacao")).AsString() == QLatin1String("C")) {
        erro(ErroEsteira::E0016);
        return;
    }
    vIdProcesso = aux.FieldByName(QStringLiteral("id_processo")).AsFloat();
    idioma_padrao = campo("id_idioma").Value();
    FSequencialProduto = campo("sequencial_produto").AsString();
    if (!detalhes.IsEmpty()) {
        if (Operacao != QLatin1String("RE") && v_origem != QLatin1String("T") && !campo("id_parametro_lote").IsNull()) {
            parametro_lote = campo("id_parametro_lote").Value();
            operacao_lote = campo("operacao_lote").Value();
            numero_lote = campo("numero_lote").Value();
        }
        const double bruto = campo("peso_bruto").AsFloat();
        // Limits that are not set default to 70% and 170% of the gross weight: a gross of 10
        // allows 7 to 17.
        peso_maximo = campo("limite_maximo_peso").AsFloat() > 0 ? campo("limite_maximo_peso").AsFloat() : bruto * 1.7;
        peso_minimo = campo("limite_minimo_peso").AsFloat() > 0 ? campo("limite_minimo_peso").AsFloat() : bruto * 0.7;
        peca_minima = campo("qtd_minima_pecas").AsFloat();
        peca_maxima = campo("qtd_maxima_pecas").AsFloat();
        CalculaDatas();
        const double dias = campo("dias_validade").AsFloat();
        // Validity: for RE or T it is the production date plus the item's days. Otherwise the
        // item's own validity date is used, then the item's days when positive, and last the
        // product table's days.
        if (Operacao == QLatin1String("RE") || Origem == QLatin1String("T")) {
            data_Validade = p_data.addDays(qint64(dias));
        } else if (!campo("data_validade").IsNull()) {
            data_Validade = campo("data_validade").AsDateTime();
        } else if (dias > 0) {
            data_Validade = p_data.addDays(qint64(dias));
        } else {
            const QVariant produto = BuscarValor(QStringLiteral("TERVO_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                                                 QStringLiteral("CODIGO_PRODUTO"), QString(), codigo);
            data_Validade = p_data.addDays(qint64(produto.toDouble()));
        }
        sexo = campo("sexo").Value();
    }
    CalculaTara();
    utilizaControlePC = false;
    // Only operation P reads the destination. A database error leaves piece control off and rolls
    // back this nested step alone.
    if (campo("OPERACAO").AsString() == QLatin1String("P")) {
        try {
            db::Transaction passo;  // its failure is swallowed: roll back just this step
            db::Query destino;
            if (campo("ID_ORDEM_VENDA").IsNull()) {
                destino.Add(QStringLiteral("SELECT /*PRG# 4902*/        UTILIZA_CONTROLE_PECA       ,DATA_PRODUCAO_DATA_ABATE   "
                                           "FROM TERVO_PEC.DESTINO_ABATE DA  WHERE DA.MERCADO_INTERNO = 1    AND "
                                           "DA.TIPO_DESTINO = 'D' "));
            } else {
                destino.Add(QStringLiteral("SELECT /*PRG# 4902*/        UTILIZA_CONTROLE_PECA       ,DATA_PRODUCAO_DATA_ABATE   "
                                           "FROM TERVO_PEC.DESTINO_ABATE DA,        TERVO_VEN.ORDEM_VENDA OV  WHERE "
                                           "OV.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE    AND OV.ID_ORDEM_VENDA   = "
                                           ":ID_ORDEM_VENDA"));
                destino.ParamByName(QStringLiteral("ID_ORDEM_VENDA")) = campo("ID_ORDEM_VENDA").AsFloat();
            }
            destino.Open();
            if (!destino.IsEmpty())
                utilizaControlePC = destino.FieldByName(QStringLiteral("UTILIZA_CONTROLE_PECA")).AsInteger() == 1
                                    && q("Q_LinhaProducao").FieldByName(QStringLiteral("desativar_controle_pc_produz")).AsInteger() == 0;
            passo.Commit();
        } catch (const db::Error &) {
            utilizaControlePC = false;  // piece control off when the destination cannot be read
        }
    }
}

// The production date is the item's own when it has one, otherwise the production day at midnight.
// The slaughter date falls back to the box's server time. The printed date prefers the label date,
// then the production date, then the day.
void CicloCaixa::CalculaDatas()
{
    db::Query &detalhes = q("Q_DetalhesProduto");
    const bool aberta = detalhes.Active() && !detalhes.Eof();
    tipo_movimento = q("Q_Parametros").FieldByName(QStringLiteral("producao")).Value();
    QDateTime producaoDia(dataDeProducaoDoDia(), QTime(0, 0));
    if (aberta && !detalhes.FieldByName(QStringLiteral("data_producao")).IsNull())
        producaoDia = detalhes.FieldByName(QStringLiteral("data_producao")).AsDateTime();
    data_producao = producaoDia;
    data_abate = aberta && !detalhes.FieldByName(QStringLiteral("data_abate")).IsNull()
                     ? QVariant(detalhes.FieldByName(QStringLiteral("data_abate")).AsDateTime())
                     : QVariant(agoraDaCaixa());
    if (aberta && !detalhes.FieldByName(QStringLiteral("data_etiqueta")).IsNull())
        data_impressa = detalhes.FieldByName(QStringLiteral("data_etiqueta")).AsDateTime();
    else if (aberta && !detalhes.FieldByName(QStringLiteral("data_producao")).IsNull())
        data_impressa = detalhes.FieldByName(QStringLiteral("data_producao")).AsDateTime();
    else
        data_impressa = producaoDia;
    p_data = producaoDia;
}

void CicloCaixa::CalculaTara()
{
    p_pesoCarretilha = p_pesoGancheira = peso_embalagem_externa = tara_embalagem = taraAgregada =
        peso_embalagem_agregado = p_tara = 0;
    db::Query &tara = q("Q_Tara");
    tara.Close();
    db::Query &detalhes = q("Q_DetalhesProduto");
    if (!detalhes.Active())
        return;
    const auto pecas = numeroDaCaixa(FPecas);
    // Pieces go as a typed null when the text is empty, is "0" or cannot be read.
    tara.ParamByName(QStringLiteral("p_qtd_pc")) = !FPecas.isEmpty() && FPecas != QLatin1String("0") && pecas
                                                      ? QVariant(double(*pecas))
                                                      : QVariant(QMetaType::fromType<double>());
    tara.ParamByName(QStringLiteral("codigo_produto")) = FCodigoProduto;
    db::Query &ordem = q("Q_OrdemProducao");
    tara.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")) =
        ordem.Active() && !ordem.Eof() ? ordem.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).AsFloat() : 0.0;
    tara.Open();
    const auto campo = [&](const char *nome) { return tara.FieldByName(QLatin1String(nome)); };
    vUtilizaEmbalagemPlastica = int(campo("utiliza_embalagem_plastica").AsInteger());
    peso_embalagem_externa = campo("PESO_EMBALAGEM").AsFloat();
    tara_embalagem = campo("tara_embalagem").AsFloat();
    double deducao = 0;
    if (vUtilizaEmbalagemPlastica == 1) {
        peso_embalagem_agregado = campo("peso_embalagem_plastica").AsFloat();
        taraAgregada = peso_embalagem_externa;
        deducao = peso_embalagem_externa - peso_embalagem_agregado;
    }
    const double prg = campo("tara_embalagem_prg").AsFloat();
    p_tara = (prg > 0 ? prg : campo("TARA_TOTAL").AsFloat()) - deducao;
    if (detalhes.FieldByName(QStringLiteral("tipo_classificacao")).AsString() == QLatin1String("CCO")) {
        db::Query &parametros = q("Q_Parametros");
        const double carretilha = detalhes.FieldByName(QStringLiteral("tara_carretilha")).AsFloat();
        p_pesoCarretilha = carretilha > 0 ? carretilha : parametros.FieldByName(QStringLiteral("tara_carretilha")).AsFloat();
        if (detalhes.FieldByName(QStringLiteral("utiliza_gancheira")).AsInteger() == 1) {
            const double gancheira = detalhes.FieldByName(QStringLiteral("tara_gancheira")).AsFloat();
            p_pesoGancheira = gancheira > 0 ? gancheira : parametros.FieldByName(QStringLiteral("tara_gancheira")).AsFloat();
        }
    }
    p_tara += p_pesoCarretilha + p_pesoGancheira;
}

} // namespace tervo
