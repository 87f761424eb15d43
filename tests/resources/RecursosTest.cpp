/*
 * Checks the resources built into the program. Each of the 28 schemas, stored under the keys NFe01
 * to NFe28 in the order of NomesSchemas, must match byte for byte resources/schemas/<name>.xsd in
 * the source tree. The service table and a root certificate must also be present.
 */
#include "resources/Recursos.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

TEST(Recursos, SchemasAreByteIdenticalToTheShippedFiles)
{
    const auto &nomes = recursos::NomesSchemas();
    ASSERT_EQ(nomes.size(), 28u);
    for (size_t i = 0; i < nomes.size(); ++i) {
        // Keys are padded to two digits: i = 0 gives "NFe01" and i = 27 gives "NFe28".
        const QString key = QStringLiteral("NFe%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        const auto data = recursos::Recurso(key.toStdString());
        ASSERT_TRUE(data.has_value()) << key.toStdString();
        const QByteArray file = testsupport::readFile(testsupport::resourcesDir() + QStringLiteral("/schemas/") +
                                                      QString::fromUtf8(nomes[i].data(), qsizetype(nomes[i].size())) +
                                                      QStringLiteral(".xsd"));
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(QByteArray(data->data(), qsizetype(data->size())), file) << key.toStdString();
    }
}

TEST(Recursos, ServiceTableAndRootsAreCarried)
{
    const auto ini = recursos::Recurso("MotorNFeServicos");
    ASSERT_TRUE(ini.has_value());
    EXPECT_NE(ini->find("[NFe_AM_H]"), std::string_view::npos);
    EXPECT_TRUE(recursos::Recurso("cas/Autoridade_Certificadora_Raiz_Brasileira_v5.pem").has_value());
    // With no "NFe29", the count of 28 is also an upper bound.
    EXPECT_FALSE(recursos::Recurso("NFe29").has_value());
}
