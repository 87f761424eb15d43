#pragma once
// Makes the libcurl transport the HTTP back-end of every security facade (TDFeSSL) for httpWinHttp and
// httpWinINet. Called once at start by whoever creates engines (the program, motornfe, tests).

void RegistrarTransporteHttp();
