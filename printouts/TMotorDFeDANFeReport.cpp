#include "printouts/TMotorDFeDANFeReport.h"

#include "engine/core/TMotorDFe.h"

TMotorDFeDANFeReport::~TMotorDFeDANFeReport()
{
    // The engine must not keep a reference to a freed report.
    if (TMotorDFe *motor = Motor())
        motor->SetDANFE(nullptr);
}
