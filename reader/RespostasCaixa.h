#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>

namespace tervo {

/// The answers a conveyor controller was given, by box string. The window
/// keeps it across its runs, so a box sent again after its answer was lost
/// (a stop or a recycle closed the connection) hears the answer it earned,
/// on whichever connection and run it comes, and is never processed twice.
/// Any thread.
class RespostasCaixa {
public:
    /// Answered boxes kept; the oldest are forgotten first.
    static constexpr int kMaxGuardadas = 4096;
    /// How long an answer stands at most. A controller sends a box again within
    /// seconds of losing its answer (a recycle ends within its label wait); the
    /// same string much later is a box fed again, and the database judges it
    /// (a box cancelled since in the ERP is not told "200" from memory).
    static constexpr std::chrono::milliseconds kValidade{120000};

    explicit RespostasCaixa(std::chrono::milliseconds validade = kValidade) : m_validade(validade) {}

    /// How long a box's answer stands for the same box sent again.
    enum class Vale {
        Sempre,          ///< a registered box: a second pass would find its pre-label used
        EnquantoUltima,  ///< a rejection: while no other box has been taken since
        Nunca,           ///< a passing failure (the database, say): the box is processed again
    };
    enum class Situacao {
        Nova,         ///< taken now: process it and answer it
        EmAndamento,  ///< a run took it and has not answered it yet
        Respondida,   ///< its answer stands: `resposta`
    };
    struct Consulta {
        Situacao situacao;
        QString resposta;
    };

    /// Takes `caixa` for processing unless it is in flight or its answer stands.
    Consulta tomar(const QString &caixa);
    /// The answer `caixa` earned, and how long it stands.
    void responder(const QString &caixa, const QString &resposta, Vale vale);
    /// A box taken and never answered (its run ended first): processed again when sent again.
    void abandonar(const QString &caixa);

private:
    struct Entrada {
        bool respondida = false;
        QString resposta;
        Vale vale = Vale::Nunca;
        quint64 ordem = 0;  // when it was answered, to forget the oldest
        std::chrono::steady_clock::time_point quando;
    };
    const std::chrono::milliseconds m_validade;
    mutable std::mutex m_mutex;  // guards every member below
    QHash<QString, Entrada> m_caixas;
    std::deque<std::pair<QString, quint64>> m_respondidas;  // oldest first
    quint64 m_proxima = 1;
    QString m_ultima;  // the box taken last
};

} // namespace tervo
