"""The pieces of the fake gateway; fake_gateway.py beside this package is the program."""
