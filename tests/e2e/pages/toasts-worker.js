// Does nothing: the page shows its notifications through the registration.
