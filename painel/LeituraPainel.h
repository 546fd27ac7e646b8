#pragma once

#include "JsonPainel.h"
#include "Query.h"
#include "RetratoPainel.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

namespace tervo {
class MonitorModel;
namespace db {
class Database;
}
} // namespace tervo

namespace tervo::painel {

/// Reads the plant's figures once per interval, for every viewer at once, as
/// the station's monitor does: the whole day once, then only the records
/// written since (the change counter's horizon), for every line in one
/// statement. Lives on a thread of its own, its own connection with it.
class LeituraPainel : public QObject {
    Q_OBJECT
public:
    struct Opcoes {
        QString url;           ///< sqlite:PATH or a postgresql:// URI
        int empresa = 1;
        int intervaloMs = 1000;
        int silencioSegundos = 120;  ///< a running line silent for longer is flagged
        int registrosLinha = 100;    ///< monitor rows on a line's page
        int rejeitadasMostradas = 5;
    };
    explicit LeituraPainel(Opcoes opcoes);
    ~LeituraPainel() override;

    /// On its thread: opens the connection and starts reading; `falhou` when it cannot.
    Q_INVOKABLE void iniciar();
    /// Statements run on its connection so far (any thread).
    quint64 comandos() const;

signals:
    void publicado(tervo::painel::RetratoCompartilhado retrato);
    void falhou(const QString &motivo);

private:
    struct Linha {
        QString descricao;
        std::unique_ptr<MonitorModel> monitor;
        ProgressoItem item;
        SinalLinha sinal;
        QDateTime rodandoDesde;
        bool mudou = true;
        QJsonObject resumo;
        QByteArray semRelogio;  ///< its JSON without clock and version: a push only when this changes
        QByteArray json;
        quint64 versao = 0;
    };
    void ler();
    void lerAgora();
    QDateTime lerSinais();
    void aplicarSinais(const QDateTime &agora);
    bool lerLinhas();
    void lerRegistros(bool diaInteiro);
    void publicar(const QDateTime &agora);

    Opcoes m_opcoes;
    std::unique_ptr<db::Database> m_banco;
    QString m_nomeBanco;
    db::Query m_dia, m_novos, m_progresso, m_linhas, m_sinais;
    std::map<int, Linha> m_porLinha;
    QHash<int, SinalLinha> m_sinaisLidos;  ///< by line, from the last read
    QTimer m_timer;
    QDate m_diaLido;
    qint64 m_horizonte = 0;
    qint64 m_horizonteSinais = 0;  ///< taken before the records are read: where an empty read goes on from
    bool m_carregado = false;
    QElapsedTimer m_desdeLinhas, m_desdeProgresso;
    QString m_falha;  ///< the database's failure while it lasts, shown to viewers
    quint64 m_versao = 0;
    QByteArray m_plantaSemRelogio;
    RetratoCompartilhado m_ultimo;
};

} // namespace tervo::painel
