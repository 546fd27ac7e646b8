#pragma once

#include "Database.h"

#include <QString>

namespace tervo::test {

/// The order items whose running produced totals differ from their lot
/// entries' count and weight (producao = 1), one line each; empty when all agree.
QString divergenciasTotaisProduzidos(db::Database &database);

} // namespace tervo::test
