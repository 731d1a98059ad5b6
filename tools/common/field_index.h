// The thirteen fields by name, in the record's order: defined with the record.
#pragma once

#include "addressbook/address_record.h"
