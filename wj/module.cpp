// The shared library of the payroll module. Its one exported class, the entry
// class the portal creates, is defined with the start-up code and linked in here.
