// placeholder until the motion model is in
