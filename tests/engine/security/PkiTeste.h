#pragma once
// The test PKI made by scripts/make-test-pki.sh into <build>/pki (CTest fixture "pki"). When a test
// binary is run by hand the PKI is made on first use.

#include "engine/security/TDFeSSL.h"

#include <QString>

#include <memory>

namespace pki
{

// Folder of the test PKI.
QString Pasta();
// Path of a file of the PKI ("empresa.pfx").
QString Arquivo(const char *nome);
// The password of every PKCS#12 file of the PKI.
QByteArray Senha();

constexpr const char *kCNPJ = "11222333000181";
constexpr const char *kSerieEmpresa = "008A1B2C3D4E5F6071";

// A facade set up as the engine does (libWinCrypt), loading the emitter's modern PKCS#12 file.
std::unique_ptr<TDFeSSL> FacadeEmpresa(const char *arquivoPFX = "empresa.pfx");

} // namespace pki
