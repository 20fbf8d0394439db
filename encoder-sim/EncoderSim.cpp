// Placeholder until the simulated encoder lands.
