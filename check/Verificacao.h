#pragma once

#include "FornecedoresEsteira.h"

#include <QString>

#include <functional>
#include <optional>

namespace tervo::db {
class Database;
}

namespace tervo::check {

/// One line of the commissioning report: what holds, or what is wrong and what to do.
struct ItemVerificacao {
    bool ok = false;
    QString texto;
    QString dica;  ///< what to fix (only when not ok)
};

/// The report line: "✓ texto" or "✗ texto — dica".
QString linhaDoItem(const ItemVerificacao &item);

struct OpcoesVerificacao {
    QString estacao;              ///< workstation name the parameters are keyed by
    int empresa = 1;
    std::optional<int> linha;     ///< only this line; every automatic line of the company otherwise
    bool etiquetaTeste = false;   ///< send a test label to each reachable printer
    int esperaBalancaMs = 3000;   ///< how long a scale has to send a packet
    QString comandoInitDb;        ///< how this database is brought up to date (for the hint)
    const TabelaFornecedores *fornecedores = nullptr;  ///< the station's own vendors when null
};

using Relatar = std::function<void(const ItemVerificacao &)>;

/// Checks a station's set-up on the open database `banco` (alias "Data_Base"): the
/// schema, the station's parameter rows, each line's conveyor and the
/// station's reader and scale, its printers and the label layouts in use.
/// Each item is reported as soon as it is known. Changes nothing in the
/// database or on the devices; a label is printed only with `etiquetaTeste`.
void verificarEstacao(db::Database &banco, const OpcoesVerificacao &opcoes, const Relatar &relatar);

} // namespace tervo::check
