#pragma once

#include <QFile>
#include <QLoggingCategory>
#include <QString>

#include <mutex>
#include <optional>

namespace tervo {

/// One line per box: line, pre-label, result code, answer, lot entry, box number, label printer and outcome.
Q_DECLARE_LOGGING_CATEGORY(lcCaixa)
/// One line per device event: connect, disconnect, refused peer, port error, reconnect.
Q_DECLARE_LOGGING_CATEGORY(lcDispositivo)

/// The station log: every Qt message of the process as one line in a file of
/// the user's state folder, rotated by size, and on stderr when that is a
/// terminal. Installed as Qt's message handler while the object lives (one at
/// a time); passwords of database addresses never reach it.
class LogEstacao {
public:
    struct Opcoes {
        QString pasta;                         ///< empty: pastaPadrao()
        qint64 tamanhoMaximo = 1024 * 1024;    ///< bytes per file before it is rotated
        int arquivos = 5;                      ///< the current file and its rotated copies
        QtMsgType nivel = QtInfoMsg;           ///< lowest level written
        bool terminal = false;                 ///< also to stderr
    };

    /// $XDG_STATE_HOME/tervo (default ~/.local/state/tervo).
    static QString pastaPadrao();
    /// "debug", "info", "warning", "error"; nothing for any other text.
    static std::optional<QtMsgType> nivelDoTexto(const QString &texto);

    explicit LogEstacao(Opcoes opcoes);
    ~LogEstacao();
    LogEstacao(const LogEstacao &) = delete;
    LogEstacao &operator=(const LogEstacao &) = delete;

    /// The current file (estacao.log); rotated copies end in .1, .2, ...
    QString arquivo() const { return m_arquivo.fileName(); }
    /// Writes one message as the handler does.
    void escrever(QtMsgType tipo, const QMessageLogContext &contexto, const QString &mensagem);

private:
    void girar();

    Opcoes m_opcoes;
    std::mutex m_mutex;  // guards the file: messages come from every thread
    QFile m_arquivo;
    QtMessageHandler m_anterior = nullptr;
};

/// The text with the password of every database address (URI or keyword
/// form) replaced, for anything that may reach a log or a message.
QString semSegredos(const QString &texto);

} // namespace tervo
