/*
 * Polls the plant's database on a timer, on a thread of its own, and turns what it reads into
 * shared, versioned JSON snapshots for the web server. Each tick ler wraps lerAgora, which reads
 * in a fixed order: first the heartbeat rows, which also give the database's clock and a
 * change-counter horizon; then the line list, about once a minute; then monitor records for every
 * line in one statement; then item progress for the lines that need it. The monitor records are
 * the whole day on the first read, on a new day, on a changed line list or after a failure, and
 * otherwise only the rows past the stored horizon. publicar compares each line's JSON, taken
 * without clock and version, with the bytes it last built. It takes a new version and emits
 * publicado only when something a viewer sees has changed.
 */
#include "LeituraPainel.h"

#include "ConnectionUrl.h"
#include "ConsultasMonitor.h"
#include "ConsultasPainel.h"
#include "Database.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "MonitorModel.h"
#include "PostgresBackend.h"
#include "SqliteBackend.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>

namespace tervo::painel {

Q_LOGGING_CATEGORY(lcLeitura, "tervo.painel")

namespace {
// The line list is re-read at most this often, because lerLinhas restarts m_desdeLinhas. An empty
// m_porLinha forces a read on every tick.
constexpr int kLinhasCadaMs = 60000;     // lines are added or renamed rarely
// When this much time has passed, even lines not marked as changed get their progress re-read on
// that tick in lerAgora.
constexpr int kProgressoCadaMs = 30000;  // an item's totals move with its boxes, which a refresh sees
} // namespace

// The connection name gets a random 8-character suffix so that it does not clash with other named
// connections in the process. All five queries are bound to this name here, before iniciar creates
// the Database that carries it.
LeituraPainel::LeituraPainel(Opcoes opcoes)
    : m_opcoes(std::move(opcoes)),
      m_nomeBanco(QStringLiteral("Painel_") + QUuid::createUuid().toString(QUuid::Id128).left(8))
{
    for (db::Query *q : {&m_dia, &m_novos, &m_progresso, &m_linhas, &m_sinais})
        q->setDatabaseName(m_nomeBanco);
    m_dia.SQL() = ConsultasMonitor::mainTable();
    m_novos.SQL() = ConsultasMonitor::mainTableNovos();
    m_progresso.SQL() = ConsultasMonitor::progressoItem();
    m_linhas.SQL() = ConsultasPainel::linhas();
    m_sinais.SQL() = ConsultasPainel::sinais();
    // The timer is parented to this, so moveToThread takes it along and its timeouts run ler on
    // the reader's thread.
    m_timer.setParent(this);
    connect(&m_timer, &QTimer::timeout, this, [this] { ler(); });
}

LeituraPainel::~LeituraPainel() = default;

// Gives 0 before iniciar has created the database, and also when iniciar failed before getting
// that far.
quint64 LeituraPainel::comandos() const { return m_banco ? m_banco->counts().executed : 0; }

void LeituraPainel::iniciar()
{
    const auto url = db::ConnectionUrl::parse(m_opcoes.url);
    try {
        if (!url)
            throw db::Error(QStringLiteral("endereço de banco inválido: use sqlite:CAMINHO ou postgresql://..."));
        m_banco = std::make_unique<db::Database>(m_nomeBanco);
        if (url->kind == db::BackendKind::Sqlite) {
            // A missing file is refused before any open, so a mistyped path fails at start.
            if (!QFileInfo::exists(url->target))
                throw db::Error(QStringLiteral("o arquivo %1 não existe").arg(url->target));
            m_banco->attachBackend(db::SqliteBackend::open(url->target, QStringLiteral("PAINEL")));
            // Reads only: this connection can change nothing in the station's file.
            m_banco->executeScript(QStringLiteral("PRAGMA query_only = 1"));
        } else {
            auto backend = db::PostgresBackend::open(url->target);
            // Reads only, this session and any it reconnects to.
            backend->executeScript(QStringLiteral("SET default_transaction_read_only = on"));
            backend->rememberSession();
            m_banco->attachBackend(std::move(backend));
        }
    } catch (const db::Error &e) {
        // On any failure here the timer is never started, so falhou is the only outcome, and
        // executarPainel ends the process on it.
        emit falhou(e.message());
        return;
    }
    // The first read runs at once rather than one interval later.
    ler();
    m_timer.start(m_opcoes.intervaloMs);
}

void LeituraPainel::ler()
{
    // Every line's page tells of the failure and of its end.
    const auto marcarFalha = [this](const QString &falha) {
        // Only a change in the text flags the lines, so a failure that repeats with the same
        // message on every tick does not rebuild every page each time.
        if (falha == m_falha)
            return;
        m_falha = falha;
        for (auto &[id, linha] : m_porLinha)
            linha.mudou = true;
    };
    // The previous failure is kept so that the log gets one warning when reads start failing and
    // one info line when they recover, not a line on every tick.
    const QString antes = m_falha;
    try {
        // The failure is cleared before the read, so a successful lerAgora publishes pages with no
        // failure. If it throws, the catch sets the failure again.
        marcarFalha({});
        lerAgora();
        if (!antes.isEmpty())
            qCInfo(lcLeitura).noquote() << QStringLiteral("banco de dados acessível de novo");
    } catch (const db::Error &e) {
        // Viewers keep the last figures, told that they are not current.
        if (antes.isEmpty())
            qCWarning(lcLeitura).noquote() << QStringLiteral("leitura do painel falhou: ") + e.message();
        marcarFalha(e.message().simplified());
        // With m_carregado false, the next successful read starts again from the whole day instead
        // of the horizon.
        m_carregado = false;
        // No database time was read, so the local clock is used. Only the failure text changes, so
        // viewers keep the old figures, now flagged.
        publicar(QDateTime::currentDateTime());
    }
}

void LeituraPainel::lerAgora()
{
    // The heartbeats are read first because they give the database's own clock. That clock serves
    // as agora for the day boundary and for ages, and the same read gives the horizon for an empty
    // day.
    const QDateTime agora = lerSinais();
    // Example: on the first tick after midnight by the database's clock, the date differs from
    // m_diaLido, so yesterday's rows are replaced by the new day's.
    bool diaInteiro = !m_carregado || agora.date() != m_diaLido;
    if (m_porLinha.empty() || !m_desdeLinhas.isValid() || m_desdeLinhas.elapsed() >= kLinhasCadaMs)
        diaInteiro = lerLinhas() || diaInteiro;
    aplicarSinais(agora);
    // This must be set before lerRegistros, which builds the day's bounds from it.
    m_diaLido = agora.date();
    lerRegistros(diaInteiro);
    const bool progressoVencido = !m_desdeProgresso.isValid() || m_desdeProgresso.elapsed() >= kProgressoCadaMs;
    // Progress is re-read for lines flagged by a rename, a signal or new records, or for every
    // line once the interval has passed. The key is the order and product that the line's monitor
    // returns.
    for (auto &[id, linha] : m_porLinha) {
        if (!linha.mudou && !progressoVencido)
            continue;
        const auto [ordem, produto] = linha.monitor->ultimaAceita();
        linha.item = lerProgressoItem(m_progresso, ordem, produto);
        linha.mudou = true;
    }
    // The interval restarts only after every line has been read. A throw above leaves it expired,
    // so the next tick reads all lines again.
    if (progressoVencido)
        m_desdeProgresso.start();
    // This is set only after every step has succeeded, so an exception anywhere above leaves it
    // false.
    m_carregado = true;
    publicar(agora);
}

QDateTime LeituraPainel::lerSinais()
{
    m_sinais.Close();
    m_sinais.ParamByName(QStringLiteral("codigo_empresa")) = m_opcoes.empresa;
    m_sinais.Open();
    const db::ResultSet &rs = m_sinais.Rows();
    QDateTime agora = QDateTime::currentDateTime();
    QDate dia;
    QTime hora;
    // Column 0 of the first row is the database's timestamp. When there are no rows, or the value
    // does not parse, the local clock is used.
    if (!rs.rows.isEmpty() && lerDataCompacta(rs.rows[0][0].toString(), dia, hora))
        agora = QDateTime(dia, hora);
    QHash<int, SinalLinha> sinais;
    // Newest first: a line's station is the one that wrote last.
    for (const auto &r : rs.rows) {
        // Rows with no line are skipped. Of the rest, only the first row for each line is kept,
        // which is the newest in this order.
        if (db::isNullValue(r[2]))
            continue;
        const int linha = r[2].toInt();
        if (sinais.contains(linha))
            continue;
        // Columns 1, 3 and 4 are the station, the running flag (1 means running) and the row's age
        // in seconds.
        sinais.insert(linha, {r[1].toString(), r[3].toInt() == 1, r[4].toLongLong()});
    }
    m_horizonteSinais = rs.rows.isEmpty() ? 0 : rs.rows[0][5].toLongLong();
    m_sinais.Close();
    // The signals are replaced as a whole, so a line with no heartbeat row this time gets a
    // default SinalLinha in aplicarSinais: empty station, not running, age -1.
    m_sinaisLidos = sinais;
    return agora;
}

void LeituraPainel::aplicarSinais(const QDateTime &agora)
{
    for (auto &[id, linha] : m_porLinha) {
        const SinalLinha s = m_sinaisLidos.value(id);
        // The age changes every refresh: only what the page shows counts as a change.
        const bool rodandoAntes = linha.sinal.rodando && linha.sinal.idadeSegundos <= kSinalVencidoSegundos;
        const bool rodandoAgora = s.rodando && s.idadeSegundos >= 0 && s.idadeSegundos <= kSinalVencidoSegundos;
        if (s.estacao != linha.sinal.estacao || rodandoAntes != rodandoAgora)
            linha.mudou = true;
        // rodandoDesde keeps its first value while the line stays running, so it marks the start
        // of the current run.
        if (!rodandoAgora)
            linha.rodandoDesde = {};
        else if (!rodandoAntes || !linha.rodandoDesde.isValid())
            linha.rodandoDesde = agora;
        linha.sinal = s;
    }
}

bool LeituraPainel::lerLinhas()
{
    m_linhas.Close();
    m_linhas.ParamByName(QStringLiteral("codigo_empresa")) = m_opcoes.empresa;
    m_linhas.Open();
    std::map<int, QString> lidas;
    for (const auto &r : m_linhas.Rows().rows)
        lidas[r[0].toInt()] = r[1].toString();
    m_linhas.Close();
    m_desdeLinhas.start();
    // A different count alone counts as other lines. Example: with 3 lines known and 2 read, the
    // result is true and the whole day is read again.
    bool outras = lidas.size() != m_porLinha.size();
    for (const auto &[id, descricao] : lidas) {
        auto it = m_porLinha.find(id);
        if (it == m_porLinha.end()) {
            outras = true;
            Linha nova;
            // Each new line gets its own monitor model, empty until the whole-day read that this
            // return value forces.
            nova.monitor = std::make_unique<MonitorModel>();
            it = m_porLinha.emplace(id, std::move(nova)).first;
        }
        if (it->second.descricao != descricao) {
            it->second.descricao = descricao;
            it->second.mudou = true;
        }
    }
    // Lines gone from the list are dropped together with their monitor and JSON. The next snapshot
    // lacks them, so the server answers 404 for them.
    std::erase_if(m_porLinha, [&](const auto &par) { return !lidas.count(par.first); });
    return outras;  // a new line's rows are read with the whole day
}

void LeituraPainel::lerRegistros(bool diaInteiro)
{
    // m_dia returns the whole day. m_novos returns the same day's rows past m_horizonte.
    db::Query &q = diaInteiro ? m_dia : m_novos;
    // The bounds are the day's midnight and the next one.
    const QDateTime inicio(m_diaLido, QTime(0, 0));
    q.Close();
    q.ParamByName(QStringLiteral("data_criacao")) = inicio;
    q.ParamByName(QStringLiteral("data_seguinte")) = inicio.addDays(1);
    q.ParamByName(QStringLiteral("id_linha_producao")) = 0.0;  // every line: one statement for the plant
    if (!diaInteiro)
        q.ParamByName(QStringLiteral("horizonte")) = m_horizonte;
    q.Open();
    const db::ResultSet &rs = q.Rows();
    // Column names are matched without regard to case. The lookup gives -1 when the result lacks
    // the column.
    const auto coluna = [&](const char *nome) {
        for (int c = 0; c < rs.columns.size(); ++c)
            if (rs.columns[c].compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int colunaLinha = coluna("id_linha_producao"), colunaHorizonte = coluna("horizonte");
    std::map<int, db::ResultSet> porLinha;
    for (const auto &r : rs.rows) {
        // Rows without a line column, or with a null line, go to key 0 and are kept only if a line
        // has that id.
        const int linha = colunaLinha >= 0 && !db::isNullValue(r[colunaLinha]) ? r[colunaLinha].toInt() : 0;
        if (!m_porLinha.count(linha))
            continue;  // another company's line, or a record of none
        db::ResultSet &destino = porLinha[linha];
        destino.rows.append(r);
    }
    // The first row's horizon becomes the starting point for the next incremental read.
    if (colunaHorizonte >= 0 && !rs.rows.isEmpty())
        m_horizonte = rs.rows.first()[colunaHorizonte].toLongLong();
    else if (diaInteiro)
        m_horizonte = m_horizonteSinais;  // an empty day: read on from before this read
    // An incremental read with no row: the horizon before still holds.
    for (auto &[id, linha] : m_porLinha) {
        auto it = porLinha.find(id);
        // A whole-day read resets every line. A line with no rows gets an empty set that still
        // carries the columns, so its earlier records are cleared.
        if (diaInteiro) {
            db::ResultSet dia = it == porLinha.end() ? db::ResultSet{} : std::move(it->second);
            dia.columns = rs.columns;
            dia.kinds = rs.kinds;
            linha.monitor->setLinhas(dia);
            linha.mudou = true;
        } else if (it != porLinha.end()) {
            it->second.columns = rs.columns;
            it->second.kinds = rs.kinds;
            linha.monitor->mesclar(it->second);
            linha.mudou = true;
        }
    }
    q.Close();
}

void LeituraPainel::publicar(const QDateTime &agora)
{
    auto retrato = std::make_shared<RetratoPainel>();
    // m_diaLido is invalid only before any successful read, for example when the first read
    // failed. In that case the local date is shown.
    const QString dia = m_diaLido.isValid() ? m_diaLido.toString(Qt::ISODate) : agora.date().toString(Qt::ISODate);
    bool algumaMudou = false;
    QJsonArray resumos;
    for (auto &[id, linha] : m_porLinha) {
        EstadoLinha estado{id, linha.descricao, linha.monitor.get(), linha.item, linha.sinal, linha.rodandoDesde};
        // The rate's five minutes slide with the clock: its figure is looked at every time.
        QJsonObject resumo = resumoLinha(estado, agora, m_opcoes.silencioSegundos, m_opcoes.rejeitadasMostradas);
        // When the summary is unchanged and the line is not flagged, the detail is not rebuilt at
        // all.
        if (resumo != linha.resumo)
            linha.mudou = true;
        // An empty json means the line has never been published, so it is built whatever the flags
        // say.
        if (linha.mudou || linha.json.isEmpty()) {
            linha.resumo = resumo;
            linha.mudou = false;
            QJsonObject detalhe = registrosLinha(*linha.monitor, m_opcoes.registrosLinha);
            detalhe[u"linha"] = resumo;
            detalhe[u"empresa"] = m_opcoes.empresa;
            detalhe[u"dia"] = dia;
            detalhe[u"falha"] = m_falha;
            // A re-read that found what was there already gives no new version.
            const QByteArray semRelogio = QJsonDocument(detalhe).toJson(QJsonDocument::Compact);
            if (semRelogio != linha.semRelogio || linha.json.isEmpty()) {
                linha.semRelogio = semRelogio;
                linha.versao = ++m_versao;
                // The clock is added only to the bytes that are published, after the comparison,
                // so ticking seconds alone never produce a new version.
                QJsonObject comRelogio = resumo;
                acrescentarRelogio(comRelogio, agora);
                detalhe[u"linha"] = comRelogio;
                detalhe[u"versao"] = double(linha.versao);
                linha.json = QJsonDocument(detalhe).toJson(QJsonDocument::Compact);
                algumaMudou = true;
            }
        }
        retrato->linhas.insert(id, linha.json);
        retrato->versaoLinha.insert(id, linha.versao);
        resumos.append(resumo);
    }
    QJsonObject planta{{QStringLiteral("empresa"), m_opcoes.empresa},
                       {QStringLiteral("dia"), dia},
                       {QStringLiteral("silencio_limite_s"), m_opcoes.silencioSegundos},
                       {QStringLiteral("falha"), m_falha},
                       {QStringLiteral("linhas"), resumos}};
    const QByteArray semRelogio = QJsonDocument(planta).toJson(QJsonDocument::Compact);
    // m_ultimo is null before the first publish, which forces that publish even when there are no
    // lines.
    if (!algumaMudou && m_ultimo && semRelogio == m_plantaSemRelogio)
        return;  // nothing new for anyone: nothing is pushed
    m_plantaSemRelogio = semRelogio;
    QJsonArray comRelogio;
    for (const QJsonValue &v : resumos) {
        QJsonObject o = v.toObject();
        acrescentarRelogio(o, agora);
        comRelogio.append(o);
    }
    planta[u"linhas"] = comRelogio;
    retrato->versaoPlanta = ++m_versao;
    planta[u"versao"] = double(retrato->versaoPlanta);
    retrato->planta = QJsonDocument(planta).toJson(QJsonDocument::Compact);
    // The snapshot is not changed after this. The next publish builds a new one, so whoever still
    // holds this one through the shared pointer keeps consistent bytes.
    m_ultimo = retrato;
    emit publicado(retrato);
}

} // namespace tervo::painel
