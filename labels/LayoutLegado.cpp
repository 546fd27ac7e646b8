// A label of a legacy (field by field) layout: assembled by the database,
// written as a label file and printed, or sent straight to the port.
#include "U_GeraEtiquetaProducao.h"

#include "DatabaseRoutines.h"
#include "DbError.h"
#include "Escrituracao.h"
#include "ExpressaoCampo.h"
#include "FormatSettings.h"
#include "PrinterOutput.h"
#include "Query.h"

#include <QDir>
#include <QFile>

namespace tervo {

namespace {

// Database nulls become an invalid QVariant, so the parameter is bound as null. Any other value is
// bound as a double: text "12" becomes 12.0.
QVariant numeroOuNulo(const QVariant &v) { return db::isNullValue(v) ? QVariant() : QVariant(v.toDouble()); }

// An invalid QDateTime becomes an invalid QVariant, so the date parameter is bound as null instead
// of an empty date.
QVariant dataOuNula(const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Returns the production line's company when the label has a nonzero line and that lookup gives a
// non-blank value. Otherwise it returns the label's own codigoEmpresa. Both results pass through
// numeroOuNulo.
QVariant empresa(const TEtiqueta &e)
{
    if (e.idLinhaProducao != 0) {
        // The lookup is given the line table, the wanted column CODIGO_EMPRESA, the key column and
        // the label's line id.
        const QVariant daLinha = BuscarValor(QStringLiteral("TERVO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                             QStringLiteral("ID_LINHA_PRODUCAO"), QString(), e.idLinhaProducao);
        // Text that is only spaces counts as absent here, so such a line falls back to the label's
        // company.
        if (!db::isNullValue(daLinha) && !db::variantToText(daLinha).trimmed().isEmpty())
            return numeroOuNulo(daLinha);
    }
    // A label without a line, or whose line has no company, uses its own code, which may itself be
    // null.
    return numeroOuNulo(e.codigoEmpresa);
}

/// The label's value for a parameter legacy layouts may declare; false for other names.
bool valorLegado(const TEtiqueta &e, const QString &nome, QVariant *valor)
{
    // Nulls stay null and any other value is bound as its text, so MAQUINA and PRODUTO_SIMILAR
    // reach the query as strings.
    const auto texto = [](const QVariant &v) { return db::isNullValue(v) ? QVariant() : QVariant(db::variantToText(v)); };
    // Names are compared exactly, case included. PESO and PESO_LIQUIDO both give the net weight,
    // and CODIGO_EMPRESA and EMPRESA both give the company. DATA_VALIDADE is cut to midnight of
    // its day. An unknown name leaves *valor untouched.
    if (nome == u"ID_LOTE_ENTRADA")
        *valor = numeroOuNulo(e.idLoteEntrada);
    else if (nome == u"NUMERO_CAIXA")
        *valor = e.numeroCaixa;
    else if (nome == u"ID_IDIOMA")
        *valor = numeroOuNulo(e.idIdioma);
    else if (nome == u"MAQUINA")
        *valor = texto(BuscarValor(QStringLiteral("TERVO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                                   QStringLiteral("upper(ESTACAO)"), QString(), NomeEstacao().toUpper()));
    else if (nome == u"DATA_IMPRESSA")
        *valor = dataOuNula(e.dataImpressa);
    else if (nome == u"DATA_PRODUCAO")
        *valor = dataOuNula(e.dataProducao);
    else if (nome == u"PESO" || nome == u"PESO_LIQUIDO")
        *valor = e.pesoLiquido;
    else if (nome == u"NUMERO_LOTE")
        *valor = e.numeroLote;
    else if (nome == u"DATA_VALIDADE")
        *valor = e.dataValidade.isValid() ? QVariant(QDateTime(e.dataValidade.date(), QTime(0, 0))) : QVariant();
    else if (nome == u"QUANTIDADE")
        *valor = double(e.qtdPC);
    else if (nome == u"CODIGO_PRODUTO")
        *valor = e.codigoProduto;
    else if (nome == u"TARA_CAIXA")
        *valor = e.taraCaixa;
    else if (nome == u"TARA_EMBALAGEM")
        *valor = e.taraEmbalagem;
    else if (nome == u"PESO_BRUTO")
        *valor = e.pesoBruto;
    else if (nome == u"SEQUENCIAL_PRODUTO")
        *valor = e.sequencialProduto;
    else if (nome == u"CODIGO_EMPRESA" || nome == u"EMPRESA")
        *valor = empresa(e);
    else if (nome == u"CLIENTE")
        *valor = numeroOuNulo(e.codigoCliente);
    else if (nome == u"CODIGO_FABRICA")
        *valor = e.codigoFabricaCodBar;
    else if (nome == u"PRODUTO_SIMILAR")
        *valor = texto(e.codigoProdutoSimilar);
    else if (nome == u"SEQUENCIAL_PRODUTO_SIMILAR")
        *valor = numeroOuNulo(e.sequencialProdutoSimilar);
    else if (nome == u"ID_CARCACA_PESAGEM")
        *valor = numeroOuNulo(e.idCarcacaPesagem);
    else if (nome == u"CRACHA")
        *valor = e.cracha;
    else if (nome == u"DATA_ABATE")
        *valor = db::isNullValue(e.dataAbate) ? QVariant() : QVariant(e.dataAbate.toDateTime());
    else if (nome == u"EMPRESA_CONECTADA")
        *valor = numeroOuNulo(ObterEmpresa());
    else if (nome == u"ID_PALLET")
        *valor = numeroOuNulo(e.idPallet);
    else if (nome == u"ID_GANCHEIRA")
        *valor = numeroOuNulo(e.idGancheira);
    else if (nome == u"BANDA")
        *valor = qlonglong(e.banda);
    else
        return false;
    // Reached only for a name matched above; the caller records the value only in that case.
    return true;
}

} // namespace

// Runs the layout's data query with the label's values and builds the label rows from it. It then
// sends them straight to the port or writes them to a temporary file that is printed afterwards.
// Returns whether the label was printed; any failure cancels the label through CancelarImpressao.
bool TGeraEtiquetaTesteira::GerarEtiquetaLegada(double idLayout, const db::Query &layout)
{
    const QString id = db::formatNumber(idLayout);
    // Adapts the member message routine to the callback the file printing routines take.
    const MostrarMensagemFn mostrar = [this](const QString &t, int f, bool s) { MostrarMensagem(t, f, s); };
    // MontarSelectLayout may set this through its pointer; starting from false keeps the previous
    // label's mode out of this one.
    Impressaodll = false;
    // Once the label is cancelled here, the file print step further down is skipped.
    bool cancelouAqui = false;
    bool impressa = false;
    QString arquivo;
    try {
        // Only a non-null ATIVO of 0 counts as inactive; a null ATIVO is taken as active. The
        // throw lands in the catch below, which shows its own message and cancels with "03-".
        if (!layout.FieldByName(QStringLiteral("ATIVO")).IsNull() && layout.FieldByName(QStringLiteral("ATIVO")).AsInteger() == 0) {
            const QString inativo = QStringLiteral("O Layout Informado(") + id
                                    + QStringLiteral(") encontra-se inativo! Por favor, verifique!");
            MostrarMensagem(inativo, 20, true);
            throw db::Error(inativo);
        }
        // A non-blank fixed SQL on the label replaces the layout's SQL, both here and in
        // ConsultaFinal.
        const QString sqlDados = etiqueta.sqlFixaImpressao.trimmed().isEmpty()
                                     ? layout.FieldByName(QStringLiteral("SQL")).AsString()
                                     : etiqueta.sqlFixaImpressao;
        db::Query dados(dataBaseNameThread);
        dados.Add(sqlDados);
        QHash<QString, QVariant> valores;
        // Every parameter is bound, with names unknown to valorLegado bound as null. Only known
        // names go into valores, which the final query and the empty-result message reuse.
        for (const QString &nome : dados.ParamNames()) {
            QVariant valor;
            if (valorLegado(etiqueta, nome, &valor))
                valores.insert(nome, valor);
            dados.ParamByName(nome) = valor;
        }
        dados.Open();

        const QString select = MontarSelectLayout(dataBaseNameThread,
                                                  layout.FieldByName(QStringLiteral("ID_LAYOUT_EXP")).Value(), dados,
                                                  &Impressaodll);

        db::Query etq(dataBaseNameThread);
        // Parameters of the final query that are not in valores get an invalid QVariant, that is
        // null.
        etq.Add(ConsultaFinal(select, sqlDados));
        for (const QString &nome : etq.ParamNames())
            etq.ParamByName(nome) = valores.value(nome);
        etq.Open();

        // No row means nothing to print. The message lists each data parameter with its value,
        // each followed by \r, then the count. For two parameters A and B it ends "A = x\rB =
        // y\rTotal parametros: 2".
        if (etq.IsEmpty()) {
            QString mensagem = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") + id
                               + QStringLiteral(") ! Parametros: ");
            const QStringList nomes = dados.ParamNames();
            for (const QString &nome : nomes)
                mensagem += nome + QStringLiteral(" = ") + db::variantToText(valores.value(nome)) + u'\r';
            mensagem += QStringLiteral("Total parametros: ") + QString::number(nomes.size());
            // Cancels with prefix "02-" before the message is shown; CancelarImpressao records no
            // non-printing for this prefix.
            CancelarImpressao(QStringLiteral("02-") + mensagem);
            cancelouAqui = true;
            MostrarMensagem(mensagem, 20, true);
        } else if (Impressaodll) {
            try {
                // Only a db::Error is caught here; any other exception reaches the outer catch and
                // cancels the label.
                EnviarTextoImpressora(TextoDiretoEtiqueta(etq.Rows()), etiqueta.portaImpressora);
                impressa = true;
            } catch (const db::Error &) {
                // Direct mode counts the label as not printed and keeps its lot entry.
            }
        } else {
            // The file goes to a TERVO folder under the system temp path, named from the box
            // number. A failed open, write or flush throws, and the catch below removes the
            // partial file.
            const QString pasta = QDir(QDir::tempPath()).filePath(QStringLiteral("TERVO"));
            arquivo = NomeArquivoEtiqueta(pasta, etiqueta.numeroCaixa);
            QFile f(arquivo);
            if (!f.open(QIODevice::WriteOnly) || f.write(ArquivoEtiqueta(etq.Rows())) < 0 || !f.flush())
                throw db::Error(QStringLiteral("Não foi possível gravar o arquivo da etiqueta %1: %2")
                                    .arg(QDir::toNativeSeparators(arquivo), f.errorString()));
        }
    } catch (const std::exception &erro) {
        // A db::Error supplies its own message; any other exception gives its what() text.
        const auto *e = dynamic_cast<const db::Error *>(&erro);
        const QString mensagem = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !") + u'\r'
                                 + id + QStringLiteral(" - ") + layout.FieldByName(QStringLiteral("DESCRICAO")).AsString()
                                 + QStringLiteral("!") + u'\r' + u'\r'
                                 + (e ? e->message() : QString::fromLocal8Bit(erro.what()));
        MostrarMensagem(mensagem, 9, true);
        // If "02-" already cancelled this label, this call does nothing, since CancelarImpressao
        // returns once cancelada is set.
        CancelarImpressao(QStringLiteral("03-") + mensagem);
        cancelouAqui = true;
        if (!arquivo.isEmpty())
            QFile::remove(arquivo);
        // Clearing the path keeps the print and removal steps below from touching a file that is
        // gone.
        arquivo.clear();
    }

    // Runs whatever the outcome, including after a cancellation, for any nonzero layout id.
    if (idLayout != 0)
        SetarDataUtilizacaoLayout(dataBaseNameThread, idLayout);
    // Also runs whatever the outcome, but only when the flag is set and the badge is not blank.
    if (etiqueta.setaImpressaoClassificacaoFinalRastreabilidade && !etiqueta.cracha.trimmed().isEmpty())
        MarcarRegistroAbate(dataBaseNameThread, etiqueta);
    // Printing happens only in file mode, without a cancellation here, and with a file written.
    // The spool call's result is negated, while the port call's result is taken directly as
    // failure.
    if (!Impressaodll && !cancelouAqui && !arquivo.isEmpty()) {
        const bool falhou = etiqueta.usaSpoolImpressora ? !ImprimirArquivoSpool(arquivo, QString(), mostrar)
                                                        : ImprimirArquivoPorta(arquivo, etiqueta.portaImpressora, mostrar);
        if (falhou)
            CancelarImpressao(QStringLiteral("04-Falha na impressão"));
        impressa = !falhou;
    }
    // The temporary file is removed in every case in which a path remains.
    if (!arquivo.isEmpty())
        QFile::remove(arquivo);
    // Leaves the mode false for the next call.
    Impressaodll = false;
    return impressa;
}

} // namespace tervo
