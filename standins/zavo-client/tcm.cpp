#include "tcm.h"

tcm::tcm(int id, const char* argument) : m_Id(id), m_Argument(argument != nullptr ? argument : "") {}

tcm::~tcm() = default;
