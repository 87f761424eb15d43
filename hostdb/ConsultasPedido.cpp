/*
 * Asks the host database whether any product is active, fetching only the first matching key.
 */
#include "hostdb/ConsultasPedido.h"

#include "hostdb/ConsultaSQL.h"

bool ExistemProdutosAtivos(QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select controle from tabest1 where (inativo is null) or (inativo=:pInativo)"))
        .parametro(QStringLiteral("pInativo"), false);
    if (sqlLog)
        *sqlLog = q.textoLog();
    return q.primeira().has_value();
}
