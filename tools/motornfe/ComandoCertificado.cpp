// motornfe certificado importar | listar: the user's certificate store ($XDG_DATA_HOME/Quintara/certs/My)
// and, when listing, the certificates on the PKCS#11 tokens present. With --chaveiro the import also
// keeps the password in the desktop keyring, where the engine looks first.
#include "Comandos.h"
#include "SenhaTerminal.h"

#include "engine/security/ChaveiroCertificados.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/TokenPKCS11.h"

#include <QFile>

namespace
{

// Import and listing share this folder, the current user's "My" store, so listar shows what
// importar wrote.
QString PastaStoreUsuario()
{
    return RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QStringLiteral("My"));
}

int Importar(const QStringList &args)
{
    QString erro;
    // --senha-arquivo takes a value, while --chaveiro is a flag with none.
    const auto a = Argumentos::Ler(args, {QStringLiteral("--senha-arquivo")}, &erro, {QStringLiteral("--chaveiro")});
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1)
        return Falha(QStringLiteral("Uso: motornfe certificado importar ARQUIVO.pfx [--senha-arquivo F] [--chaveiro]"));
    const bool chaveiro = a->Tem(QStringLiteral("--chaveiro"));
    // The keyring is checked before the file is read or the password asked, so a missing keyring
    // fails before the user types anything.
    if (chaveiro && !ChaveiroCertificados::Disponivel())
        return Falha(
            QStringLiteral("Nenhum chaveiro da sessão (GNOME Keyring, KWallet) disponível para guardar a senha"));
    const QString arquivo = a->Posicionais().first();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    const QByteArray dados = f.readAll();
    const auto senha =
        ObterSenha(a->Opcao(QStringLiteral("--senha-arquivo")), QStringLiteral("Senha do certificado: "), &erro);
    if (!senha)
        return Falha(erro);
    RepositorioCertificados store(PastaStoreUsuario());
    // The serial number returned by the store is the key the password is kept under in the
    // keyring, and it is also what the command prints.
    const QString serie = store.Importar(dados, *senha);
    // The certificate is already in the store when the keyring step fails, so the message says it
    // was imported; the command still exits through Falha.
    if (chaveiro && !ChaveiroCertificados::Guardar(serie, *senha, &erro))
        return Falha(QStringLiteral("Certificado importado, mas a senha não foi guardada no chaveiro da sessão: ") +
                     erro);
    Escrever(serie + QLatin1Char('\n'));
    return 0;
}

int Listar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args, {QStringLiteral("--modulo-pkcs11")}, &erro);
    if (!a)
        return Falha(erro);
    if (!a->Posicionais().isEmpty())
        return Falha(QStringLiteral("Uso: motornfe certificado listar [--modulo-pkcs11 MODULO.so]"));
    RepositorioCertificados store(PastaStoreUsuario());
    TListaCertificados lista = store.Listar(); // every entry of the folder store is a PKCS#12 file (A1)
    // The tokens: OpenSC's module unless another is named; OpenSC not installed means no tokens.
    const QString modulo = a->Tem(QStringLiteral("--modulo-pkcs11")) ? a->Opcao(QStringLiteral("--modulo-pkcs11"))
                                                                     : TDFeSSL::ModuloPKCS11Padrao();
    // A token listing that fails is an error only when a module was named explicitly; with the
    // default module the failure is ignored and only the store's certificates are shown.
    if (!pkcs11::Listar(modulo, &lista, &erro) && a->Tem(QStringLiteral("--modulo-pkcs11")))
        return Falha(erro);
    QString texto;
    for (const TDadosCertificado &c : lista) {
        // Any type other than tpcA3 is printed as A1.
        const QString tipo = c.Tipo == TSSLTipoCertificado::tpcA3 ? QStringLiteral("A3") : QStringLiteral("A1");
        // Prints one tab-separated line per certificate: serial, CNPJ (or "-" when empty), expiry
        // as dd/MM/yyyy, type, and subject.
        texto += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                     .arg(c.NumeroSerie, c.CNPJ.isEmpty() ? QStringLiteral("-") : c.CNPJ,
                          c.DataVenc.toString(QStringLiteral("dd/MM/yyyy")), tipo, c.SubjectName());
    }
    Escrever(texto);
    return 0;
}

// Each subcommand is registered under a two-word name, so "certificado importar" and "certificado
// listar" are separate entries.
const RegistroComando importar{"certificado importar",
                               "certificado importar ARQUIVO.pfx [--senha-arquivo F] [--chaveiro]",
                               "Importa um certificado A1 (PKCS#12) no repositório do usuário e mostra o número de "
                               "série; com --chaveiro a senha fica guardada no chaveiro da sessão.",
                               Importar};
const RegistroComando listar{"certificado listar", "certificado listar [--modulo-pkcs11 MODULO.so]",
                             "Lista os certificados do repositório (A1) e dos tokens presentes (A3): série, CNPJ, "
                             "validade, tipo e titular.",
                             Listar};

} // namespace
