// placeholder until the disturbance tests are in
