/*
 * Holds a day's production records as a table model that is shown newest first. Each row's cells
 * are packed in m_celulas, and each row's effect on the running totals is kept in m_totais.
 * setLinhas replaces everything from a whole-day result; mesclar folds in a refresh by replacing
 * rows with a known id and inserting the rest. Both read the change-counter horizon for the next
 * refresh. m_linhas stays ascending by id, and view row r is m_linhas[size - 1 - r]. Acceptance of
 * a row comes from contagem alone, which the totals, the rate per minute and the last accepted
 * order share.
 */
#include "MonitorModel.h"

#include "FormatSettings.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace tervo {

namespace {

// One entry per grid column, in the order of m_titulos and of the column constants below (2
// produto, 6 peso_liquido, 8 op, 10 mensagem); a row's cells are stored in this order too.
const ColunaMonitor kColunas[] = {
    {"data_criacao", 142, false, false},  {"id_pre_etiqueta", 61, false, false}, {"codigo_produto", 70, false, false},
    {"descproduto", 203, false, false},   {"peso", 96, true, true},             {"tara", 65, true, true},
    {"peso_liquido", 105, true, true},    {"qtd_pecas", 54, false, true},       {"op", 83, false, true},
    {"numero_caixa", 89, false, false},   {"mensagem", 0, false, false},
};

} // namespace

std::span<const ColunaMonitor> colunasMonitor() { return kColunas; }

MonitorModel::MonitorModel(QObject *parent) : QAbstractTableModel(parent) { retranslate(); }

void MonitorModel::retranslate()
{
    m_titulos = {tr("Registro"), tr("Serial"),       tr("Produto"), tr("Descrição"), tr("Peso Bruto"), tr("Tara"),
                 tr("Peso Liquido"), tr("Qtd"), tr("OP"),      tr("Número"),    tr("Mensagem")};
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Parses the fixed 14-digit form the statement produces, split 4-2-2-2-2-2 into year, month, day,
// hour, minute and second. Another length or any non-digit returns false before anything is
// assigned. An impossible field, such as month 13, assigns an invalid value and returns false.
bool lerDataCompacta(QStringView texto, QDate &dia, QTime &hora)
{
    if (texto.size() != 14)
        return false;
    int n[14];
    for (int i = 0; i < 14; ++i) {
        const char16_t c = texto[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        n[i] = c - u'0';
    }
    const auto campo = [&](int de, int tamanho) {
        int v = 0;
        for (int i = de; i < de + tamanho; ++i)
            v = v * 10 + n[i];
        return v;
    };
    dia = QDate(campo(0, 4), campo(4, 2), campo(6, 2));
    hora = QTime(campo(8, 2), campo(10, 2), campo(12, 2));
    return dia.isValid() && hora.isValid();
}

// Finds each grid field, the id and the horizon among the result's column names, ignoring case. A
// missing one gets -1, which converter turns into a null cell or id 0, and which lerHorizonte
// skips.
void MonitorModel::mapearColunas(const QStringList &colunas)
{
    const auto indice = [&](const char *campo) {
        for (int i = 0; i < colunas.size(); ++i)
            if (colunas[i].compare(QLatin1String(campo), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    m_colunas.clear();
    for (const ColunaMonitor &c : kColunas)
        m_colunas << indice(c.campo);
    m_colunaId = indice("id_producao_automatica");
    m_colunaHorizonte = indice("horizonte");
}

namespace {
// These must stay equal to the positions of those fields in kColunas.
constexpr int kColunaLiquido = 6, kColunaOp = 8, kColunaNumero = MonitorModel::kColunaNumero, kColunaMensagem = 10,
              kColunaProduto = 2;
}

MonitorModel::MensagemLida MonitorModel::lerMensagem(const QVariant &mensagem)
{
    MensagemLida m;
    m.codigo = codigoDaMensagem(mensagem);
    // A cancelled lot entry is recognised by the "(cancelado:" text that the statement appends to
    // the message.
    m.cancelada = !db::isNullValue(mensagem) && mensagem.toString().contains(QLatin1String("(cancelado:"));
    m.lida = true;
    return m;
}

// Needs mapearColunas first: for each grid column, m_colunas gives its position in the result row.
MonitorModel::Linha MonitorModel::converter(const QVector<QVariant> &linha)
{
    static_assert(std::size(kColunas) == kColunasGrade, "a row keeps one cell per grid column");
    Linha l;
    l.id = m_colunaId >= 0 ? linha[m_colunaId].toLongLong() : 0;
    for (int c = 0; c < kColunasGrade; ++c) {
        const int coluna = m_colunas[c];
        const CelulasMonitor::Celula guardada = m_celulas.guardar(coluna >= 0 ? linha[coluna] : QVariant());
        l.valores[c] = guardada.valor;
        l.tipos[c] = guardada.tipo;
    }
    // A day repeats a few messages: each is read for the totals once.
    if (const QString *texto = m_celulas.texto(l.valores[kColunaMensagem], l.tipos[kColunaMensagem])) {
        // m_mensagens is indexed by the text's table position, so equal messages share one parsed
        // entry; the lida flag tells a parsed entry from one left empty by resize.
        const auto lugar = size_t(l.valores[kColunaMensagem]);
        if (lugar >= m_mensagens.size())
            m_mensagens.resize(lugar + 1);
        if (!m_mensagens[lugar].lida)
            m_mensagens[lugar] = lerMensagem(*texto);
    }
    // The creation date is kept apart as a date and a time, taken from a QDateTime or from the
    // compact text. A text that fails to parse leaves both invalid: caixasPorMinuto then skips the
    // row, and data shows its raw text.
    const QVariant criacao = m_colunas[0] >= 0 ? linha[m_colunas[0]] : QVariant();
    if (criacao.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = criacao.toDateTime();
        l.dia = dt.date();
        l.hora = dt.time();
    } else if (!db::isNullValue(criacao)) {
        lerDataCompacta(criacao.toString(), l.dia, l.hora);
    }
    return l;
}

// A row is an accepted box when its message has no code, it has a box number and its lot entry was
// not cancelled. gramas is then the net weight times 1000, rounded, so 22.5 gives 22500. Messages
// outside the cache are parsed on the spot.
ContagemLinha MonitorModel::contagem(const Linha &linha) const
{
    const quint64 valor = linha.valores[kColunaMensagem];
    const bool guardada = m_celulas.texto(valor, linha.tipos[kColunaMensagem]) && valor < m_mensagens.size()
                          && m_mensagens[size_t(valor)].lida;
    const MensagemLida mensagem = guardada ? m_mensagens[size_t(valor)] : lerMensagem(celula(linha, kColunaMensagem));
    ContagemLinha c;
    c.codigo = mensagem.codigo;
    // A box stands while its lot entry does: a cancelled one shows the reason.
    c.aceita = c.codigo == 0 && !CelulasMonitor::nula(linha.tipos[kColunaNumero]) && !mensagem.cancelada;
    if (c.aceita)
        c.gramas = qRound64(celula(linha, kColunaLiquido).toDouble() * 1000.0);
    return c;
}

double MonitorModel::caixasPorMinuto(const QDateTime &agora, int minutos) const
{
    // The window excludes its start and includes agora: with minutos 10 and 35 accepted boxes
    // inside it, the result is 3.5. minutos 0 or less gives 0.
    const QDateTime inicio = agora.addSecs(-60 * minutos);
    // Compared as date and time, without a date-time (and its time zone) per row.
    const std::pair desde(inicio.date(), inicio.time()), ate(agora.date(), agora.time());
    int caixas = 0;
    // The whole day, not a walk back that stops at the first older row: ids
    // follow the records' times only as far as the writers' clocks and commits
    // agree (a day's rows are a few thousand; this is a pass over them).
    for (const auto &linha : m_linhas) {
        if (!linha.dia.isValid())
            continue;
        const std::pair quando(linha.dia, linha.hora);
        if (quando > desde && quando <= ate && contagem(linha).aceita)
            ++caixas;
    }
    return minutos > 0 ? double(caixas) / minutos : 0.0;
}

QPair<QVariant, QVariant> MonitorModel::ultimaAceita() const
{
    // Walking down from the highest id, the first accepted row gives its order and product code;
    // with no accepted row both variants are null.
    for (auto it = m_linhas.crbegin(); it != m_linhas.crend(); ++it)
        if (contagem(*it).aceita)
            return {celula(*it, kColunaOp), celula(*it, kColunaProduto)};
    return {};
}

// Joins the shown non-empty fields before the message column as "Title: value", three spaces
// apart, and puts the full message on the next line. A row out of range gives an empty text.
QString MonitorModel::detalhe(int linhaDaGrade) const
{
    if (linhaDaGrade < 0 || linhaDaGrade >= rowCount())
        return {};
    QStringList campos;
    for (int c = 0; c < kColunaMensagem; ++c) {
        const QString valor = data(index(linhaDaGrade, c), Qt::DisplayRole).toString();
        if (!valor.isEmpty())
            campos << m_titulos.value(c) + QStringLiteral(": ") + valor;
    }
    const QVariant mensagem = celula(m_linhas[m_linhas.size() - 1 - size_t(linhaDaGrade)], kColunaMensagem);
    return campos.join(QStringLiteral("   ")) + u'\n' + (db::isNullValue(mensagem) ? QString() : mensagem.toString());
}

size_t MonitorModel::posicao(qint64 id) const
{
    // A binary search, valid only while m_linhas stays sorted by id; an id that is not present
    // returns m_linhas.size().
    const auto pos = std::lower_bound(m_linhas.begin(), m_linhas.end(), id, [](const Linha &a, qint64 i) { return a.id < i; });
    return pos != m_linhas.end() && pos->id == id ? size_t(pos - m_linhas.begin()) : m_linhas.size();
}

// The horizon is read from the first row only.
void MonitorModel::lerHorizonte(const db::ResultSet &linhas)
{
    // No row, no horizon: the one before still holds (it only reads more).
    if (m_colunaHorizonte >= 0 && !linhas.rows.isEmpty())
        m_horizonte = linhas.rows.first()[m_colunaHorizonte].toLongLong();
}

void MonitorModel::setLinhas(const db::ResultSet &linhas)
{
    // Columns are mapped before any row is converted. The cell tables and the message cache are
    // emptied together because the cache is indexed by text position.
    beginResetModel();
    mapearColunas(linhas.columns);
    m_linhas.clear();
    // The room of the day before is kept for this one unless it is far larger:
    // a reload then writes into memory it already has.
    if (m_linhas.capacity() > 2 * size_t(linhas.rows.size()))
        m_linhas.shrink_to_fit();
    m_celulas.limpar();
    m_mensagens.clear();
    m_linhas.reserve(size_t(linhas.rows.size()));
    // The horizon restarts at 0, so a result with no rows, such as the one from limpar, keeps none
    // from the day before.
    m_horizonte = 0;
    lerHorizonte(linhas);
    m_totais.zerar();
    // Each row is added to the totals as it is converted; the totals do not depend on order, so
    // sorting can come afterwards.
    for (const auto &linha : linhas.rows) {
        m_linhas.push_back(converter(linha));
        m_totais.somar(contagem(m_linhas.back()), +1);
    }
    // Into id order, whatever order the statement gave: a reversal when the
    // rows came newest first.
    const auto porId = [](const Linha &a, const Linha &b) { return a.id < b.id; };
    // Rows already ascending are left as they are, descending ones are reversed in linear time,
    // and only mixed orders are sorted.
    if (std::is_sorted(m_linhas.rbegin(), m_linhas.rend(), porId))
        std::reverse(m_linhas.begin(), m_linhas.end());
    else if (!std::is_sorted(m_linhas.begin(), m_linhas.end(), porId))
        std::sort(m_linhas.begin(), m_linhas.end(), porId);
    endResetModel();
}

void MonitorModel::mesclar(const db::ResultSet &linhas)
{
    if (m_colunas.isEmpty())
        mapearColunas(linhas.columns);
    lerHorizonte(linhas);
    std::vector<Linha> novas;
    for (const auto &linha : linhas.rows) {
        Linha l = converter(linha);
        const size_t i = posicao(l.id);
        // The new version of a row is counted and, when it replaces an old one, the old count is
        // taken off, so a box that becomes cancelled leaves the totals.
        m_totais.somar(contagem(l), +1);
        if (i < m_linhas.size()) {
            m_totais.somar(contagem(m_linhas[i]), -1);  // what the row counted before it changed
            m_linhas[i] = std::move(l);
            const int r = linhaDaVista(i);
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        } else {
            novas.push_back(std::move(l));
        }
    }
    if (novas.empty())
        return;
    // Once sorted by id, new rows split at ultimoId(). Those at or below it committed late and go
    // into the middle one at a time; the rest are appended.
    std::sort(novas.begin(), novas.end(), [](const Linha &a, const Linha &b) { return a.id < b.id; });
    const qint64 ultimo = ultimoId();
    const auto atrasadas = std::partition_point(novas.begin(), novas.end(), [&](const Linha &l) { return l.id <= ultimo; });
    // A record that committed after a newer one was shown goes to its place.
    for (auto it = novas.begin(); it != atrasadas; ++it) {
        const auto pos = std::lower_bound(m_linhas.begin(), m_linhas.end(), it->id,
                                          [](const Linha &a, qint64 id) { return a.id < id; });
        const int r = linhaDaVista(size_t(pos - m_linhas.begin())) + 1;
        beginInsertRows({}, r, r);
        m_linhas.insert(pos, std::move(*it));
        endInsertRows();
    }
    const int quantas = int(novas.end() - atrasadas);
    if (quantas > 0) {
        // Rows appended at the end of m_linhas are the newest, so the view shows them as rows 0 to
        // quantas - 1.
        beginInsertRows({}, 0, quantas - 1);
        for (auto it = atrasadas; it != novas.end(); ++it)
            m_linhas.push_back(std::move(*it));
        endInsertRows();
    }
}

// Resetting with an empty result also clears the cells, the message cache, the totals and the
// horizon.
void MonitorModel::limpar() { setLinhas({}); }

int MonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int MonitorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(kColunas));
}

QVariant MonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Linha &linha = m_linhas[m_linhas.size() - 1 - size_t(index.row())];
    // When set, the cor callback picks each row's background from its message cell.
    if (role == Qt::BackgroundRole && cor) {
        const QColor c = cor(celula(linha, kColunasGrade - 1));
        return c.isValid() ? QVariant(c) : QVariant();
    }
    if (role == Qt::TextAlignmentRole && kColunas[index.column()].tituloDireita)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == kColunaMensagem) {
        const QVariant mensagem = celula(linha, kColunaMensagem);
        return db::isNullValue(mensagem) ? QVariant() : QVariant(mensagem.toString());
    }
    if (role != Qt::DisplayRole)
        return {};
    const QVariant valor = celula(linha, index.column());
    if (db::isNullValue(valor))
        return QString();
    // Weight columns use the Brazilian locale, so 1234.5 shows as 1.234,500.
    if (kColunas[index.column()].peso) {  // ",0.000": thousands separator and three decimals
        static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        return brasil.toString(valor.toDouble(), 'f', 3);
    }
    // The creation column shows the parsed date in the configured short format and the time as
    // HH:mm:ss.
    if (index.column() == 0 && linha.dia.isValid())
        return linha.dia.toString(db::formatSettings().shortDateFormat) + u' ' + linha.hora.toString(u"HH:mm:ss");
    return db::variantToText(valor);
}

QDateTime MonitorModel::registro(int linhaDaVista) const
{
    if (linhaDaVista < 0 || linhaDaVista >= rowCount())
        return {};
    const Linha &l = m_linhas[m_linhas.size() - 1 - size_t(linhaDaVista)];
    return l.dia.isValid() ? QDateTime(l.dia, l.hora) : QDateTime();
}

QVariant MonitorModel::mensagem(int linhaDaVista) const
{
    if (linhaDaVista < 0 || linhaDaVista >= rowCount())
        return {};
    return celula(m_linhas[m_linhas.size() - 1 - size_t(linhaDaVista)], kColunaMensagem);
}

QString MonitorModel::numeroCaixa(int linhaDaVista) const
{
    // The column is found once by field name and kept for later calls.
    static const int coluna = int(std::find_if(std::begin(kColunas), std::end(kColunas),
                                               [](const ColunaMonitor &c) { return qstrcmp(c.campo, "numero_caixa") == 0; })
                                  - std::begin(kColunas));
    if (linhaDaVista < 0 || linhaDaVista >= rowCount())
        return {};
    return data(index(linhaDaVista, coluna), Qt::DisplayRole).toString().trimmed();
}

QVariant MonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titulos.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_titulos[section];
    if (role == Qt::TextAlignmentRole)
        return int((kColunas[section].tituloDireita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

} // namespace tervo
