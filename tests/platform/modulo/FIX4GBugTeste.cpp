// A stand-in for the optional FIX4GBug library: loading it counts up FIX4GBUG_TESTE in the environment,
// so a test sees whether (and how often) the program loaded a copy.
#include <cstdlib>
#include <string>

namespace
{
__attribute__((constructor)) void carregada()
{
    const char *valor = std::getenv("FIX4GBUG_TESTE");
    const int vezes = valor ? std::atoi(valor) : 0;
    ::setenv("FIX4GBUG_TESTE", std::to_string(vezes + 1).c_str(), 1);
}
} // namespace
