// Zip and 7z archives checked by unzip and 7-Zip: integrity, names with accents whatever the process
// locale, the bytes of each file, the compression method.
#include "ApoioEmail.h"

#include "operations/Compactacao.h"

#include <clocale>

using namespace emailtest;

namespace
{

// The process's character locale set to "C" for the life of the object (as with LANG unset).
class LocaleC
{
public:
    // The previous LC_CTYPE name is copied into a std::string before the locale is switched,
    // because the pointer setlocale returns may be overwritten by the next setlocale call. The
    // destructor restores the locale from that copy.
    LocaleC() : m_anterior(setlocale(LC_CTYPE, nullptr)) { setlocale(LC_CTYPE, "C"); }
    ~LocaleC() { setlocale(LC_CTYPE, m_anterior.c_str()); }

private:
    std::string m_anterior;
};

// Runs the program and captures its output through testsupport::runProgram. Returns the output
// decoded as UTF-8 and, only when codigo is given, stores the exit code there.
QString saida(const QString &programa, const QStringList &args, int *codigo = nullptr)
{
    QByteArray s;
    const int rc = testsupport::runProgram(programa, args, &s);
    if (codigo)
        *codigo = rc;
    return QString::fromUtf8(s);
}

} // namespace

TEST(Compactacao, ZipE7zComNomesAcentuadosSobLocaleC)
{
    QTemporaryDir d;
    const QString pasta = d.path() + QStringLiteral("/origem");
    testsupport::writeFile(pasta + QStringLiteral("/nota-ação.xml"), QByteArrayLiteral("<nfe>ção</nfe>"));
    testsupport::writeFile(pasta + QStringLiteral("/b.XML"), QByteArray(200000, 'x'));
    testsupport::writeFile(pasta + QStringLiteral("/c.txt"), QByteArrayLiteral("fora da máscara"));
    testsupport::writeFile(pasta + QStringLiteral("/sub/d.xml"), QByteArrayLiteral("sub"));

    // Of the four files written, only nota-ação.xml and b.XML match: c.txt fails the mask and
    // sub/d.xml is in a subfolder.
    QList<EntradaCompactacao> entradas = ArquivosDaPasta(pasta, {QStringLiteral("*.xml")}, false);
    ASSERT_EQ(entradas.size(), 2) << "a máscara vale sem diferença de caixa e não desce às subpastas";
    // This entry is given by its bytes with an empty source path, so the archive also holds a name
    // with accents inside a folder that exists nowhere on disk.
    entradas.append({QStringLiteral("Relatório/memória.ini"), QString(), QByteArrayLiteral("Senha=***")});

    for (const auto formato : {FormatoCompactacao::Zip, FormatoCompactacao::SeteZip}) {
        const bool zip = formato == FormatoCompactacao::Zip;
        const QString arquivo = d.path() + (zip ? QStringLiteral("/a.zip") : QStringLiteral("/a.7z"));
        QString erro;
        {
            // The block limits the C locale to the call that writes the archive. Names with
            // accents must therefore be encoded by CompactaArquivos itself and not through the
            // process locale.
            LocaleC c;
            ASSERT_TRUE(CompactaArquivos(formato, arquivo, entradas, &erro)) << erro.toStdString();
        }
        int rc = -1;
        const QString teste = zip ? saida(QStringLiteral("unzip"), {QStringLiteral("-t"), arquivo}, &rc)
                                  : saida(QStringLiteral("7z"), {QStringLiteral("t"), arquivo}, &rc);
        EXPECT_EQ(rc, 0) << teste.toStdString();
        EXPECT_TRUE(teste.contains(zip ? QStringLiteral("No errors detected") : QStringLiteral("Everything is Ok")));

        // With -slt, 7z prints each entry as "Path = …" and "Method = …" lines, which the checks
        // below search for. The same tool reads both formats.
        const QString lista = saida(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), arquivo});
        EXPECT_TRUE(lista.contains(QStringLiteral("Path = nota-ação.xml"))) << lista.toStdString();
        EXPECT_TRUE(lista.contains(QStringLiteral("Path = b.XML")));
        EXPECT_TRUE(lista.contains(QStringLiteral("Path = Relatório/memória.ini")));
        EXPECT_FALSE(lista.contains(QStringLiteral("c.txt")));
        // Zip entries are expected to be deflated and 7z entries LZMA-compressed.
        EXPECT_TRUE(lista.contains(zip ? QStringLiteral("Method = Deflate") : QStringLiteral("Method = LZMA")))
            << lista.toStdString();

        QTemporaryDir extraido;
        // The exit code of the extraction is not checked. A missing or altered file shows up in
        // the readFile comparisons below.
        saida(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + extraido.path(), arquivo});
        EXPECT_EQ(testsupport::readFile(extraido.path() + QStringLiteral("/nota-ação.xml")),
                  QByteArrayLiteral("<nfe>ção</nfe>"));
        // 200000 copies of one byte make a large, highly compressible file that must come back
        // whole.
        EXPECT_EQ(testsupport::readFile(extraido.path() + QStringLiteral("/b.XML")), QByteArray(200000, 'x'));
        EXPECT_EQ(testsupport::readFile(extraido.path() + QStringLiteral("/Relatório/memória.ini")),
                  QByteArrayLiteral("Senha=***"));
    }
}

TEST(Compactacao, UmaFalhaNaoDeixaArquivoPelaMetade)
{
    QTemporaryDir d;
    const QString arquivo = d.path() + QStringLiteral("/a.zip");
    QString erro;
    // The first entry is valid, but the second points to a file that does not exist. The call must
    // fail, name that file in erro, and leave no partial a.zip behind.
    EXPECT_FALSE(
        CompactaArquivos(FormatoCompactacao::Zip, arquivo,
                         {{QStringLiteral("ok.xml"), QString(), QByteArrayLiteral("1")},
                          {QStringLiteral("falta.xml"), d.path() + QStringLiteral("/nao-existe.xml"), std::nullopt}},
                         &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("nao-existe.xml"))) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(arquivo));

    // The destination folder does not exist, so even a valid in-memory entry must fail with a
    // message.
    EXPECT_FALSE(CompactaArquivos(FormatoCompactacao::SeteZip, d.path() + QStringLiteral("/nao/existe/a.7z"),
                                  {{QStringLiteral("a"), QString(), QByteArrayLiteral("1")}}, &erro));
    EXPECT_FALSE(erro.isEmpty());
}
