#pragma once
// The program's SNMP link: the processing thread that the worker starts and
// stops, and through which the logging thread sends log lines as traps.
#include "engine/lifetime/EngineLifetime.h"

// The engine's collaborators as the program runs it: its singletons and the
// SNMP link.
EngineLifetime::Collaborators ProgramEngineCollaborators();
