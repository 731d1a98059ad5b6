// The thirteen fields by name, in the record's order.
#pragma once

namespace field {
enum : int {
    company,
    surname,
    firstName,
    street,
    streetNumber,
    postCode,
    town,
    province,
    phoneHome,
    phoneOffice,
    mobile,
    fax,
    website
};
}  // namespace field
