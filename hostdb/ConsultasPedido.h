#pragma once
// Host-table queries of the order choice that TabelasNFe.h does not hold. Each throws EDatabaseError on
// a database failure.

#include <QString>

// Whether TabEst1 has at least one active product (Inativo null or false).
bool ExistemProdutosAtivos(QString *sqlLog = nullptr);
